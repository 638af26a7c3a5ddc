// The YAML source of a layout: reading it into a Layout (every scalar is
// taken as text and converted by the field it fills, never by YAML's own
// typing) and writing a Layout back as canonical YAML. Reading checks the
// classes and property names against the type table, the value shapes,
// string lengths, timeline ids and keyframe order, and throws SourceError
// naming file, line and column.
#pragma once

#include "gxbtool/Document.h"

#include <stdexcept>
#include <string>

namespace gxbtool {

struct SourceError : std::runtime_error {
    SourceError(const std::string& file, int line, int column, const std::string& what);
    std::string file;
    int line, column; // 1-based
};

// `fileName` is only used in messages.
Layout readLayoutYaml(const std::string& text, const std::string& fileName);
Layout readLayoutYamlFile(const std::string& path);

std::string writeLayoutYaml(const Layout& layout);

// Names a controller binds to: members, callbacks and timelines, one per
// line ("member Owner:okButton", "callback Owner:onOk", "timeline Intro").
std::string bindingNames(const Layout& layout);

} // namespace gxbtool

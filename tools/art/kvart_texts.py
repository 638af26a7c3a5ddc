"""Texts: assets/texts/<lang>/*.yaml merged into
"<lang>.lproj/localizedStrings.xml", and the component table's names and
short rule pages ("compendium/<RulesLanguage>-short/<class key>.html")."""
import glob
import html
import os
import re
from xml.sax.saxutils import escape, quoteattr

from kvart_common import SourceError, load_yaml, write_text

CLASS_NAME = re.compile(r"^kvdm::[A-Za-z][A-Za-z0-9]*$")
# Fixed line heights: the combo details' page boxes hold whole lines (10 + 24 + 6 + 18 n points high), so
# no line is ever cut through the middle at the bottom of a box.
PAGE_STYLE = ("body{background:#F2E6C9;color:#2A2118;font-family:'DejaVu Sans','Liberation Sans',sans-serif;"
              "font-size:15px;line-height:18px;margin:10px}"
              "h1{font-size:19px;line-height:24px;margin:0 0 6px 0;color:#2A2118}p{margin:0}")


def class_key(class_name):
    """The file-name key of a class: every "::" becomes "_"."""
    return class_name.replace("::", "_")


def _check_text(where, key, value):
    if not isinstance(key, str) or not key:
        raise SourceError("%s: a key is empty or not text" % where)
    if not isinstance(value, str):
        raise SourceError("%s: the text of %s must be quoted text" % (where, key))


def _read_language(folder):
    """Returns (strings in order, components) of one language folder."""
    strings, owner, components = [], {}, []
    for path in sorted(glob.glob(os.path.join(folder, "*.yaml"))):
        where = os.path.relpath(path, os.path.dirname(os.path.dirname(folder)))
        data = load_yaml(path)
        unknown = set(data) - {"strings", "components"}
        if unknown:
            raise SourceError("%s: unknown section(s) %s" % (where, ", ".join(sorted(unknown))))
        entries = list((data.get("strings") or {}).items())
        for pack, table in (data.get("components") or {}).items():
            for class_name, entry in (table or {}).items():
                if not isinstance(class_name, str) or not CLASS_NAME.match(class_name):
                    raise SourceError("%s: %r is not a registered class name" % (where, class_name))
                if not isinstance(entry, dict) or set(entry) != {"name", "rule"}:
                    raise SourceError("%s: %s needs exactly a name and a rule" % (where, class_name))
                _check_text(where, class_name, entry["name"])
                _check_text(where, class_name, entry["rule"])
                components.append((class_name, entry["name"], entry["rule"], pack))
                entries.append((class_name + "_Name", entry["name"]))
        for key, value in entries:
            _check_text(where, key, value)
            if key in owner:
                raise SourceError("%s: key %s is also given in %s" % (where, key, owner[key]))
            owner[key] = where
            strings.append((key, value))
    return strings, components


def _strings_xml(strings):
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', "<strings>"]
    for key, value in strings:
        # The pool turns a backslash followed by n into a line break.
        text = escape(value.replace("\n", "\\n"))
        lines.append("  <string key=%s>%s</string>" % (quoteattr(key), text))
    lines.append("</strings>")
    return "\n".join(lines) + "\n"


def _page(language, name, rule):
    return ("<!DOCTYPE html>\n<html lang=\"%s\">\n<head>\n<meta charset=\"utf-8\">\n<title>%s</title>\n"
            "<style>%s</style>\n</head>\n<body>\n<h1>%s</h1>\n<p>%s</p>\n</body>\n</html>\n") % (
                html.escape(language), html.escape(name), PAGE_STYLE, html.escape(name), html.escape(rule))


def read_components(source_root):
    """Class names of the English component table."""
    _strings, components = _read_language(os.path.join(source_root, "assets", "texts", "en"))
    return [c[0] for c in components]


def generate(source_root, out_root):
    count = 0
    texts_root = os.path.join(source_root, "assets", "texts")
    languages = sorted(d for d in os.listdir(texts_root) if os.path.isdir(os.path.join(texts_root, d)))
    if "en" not in languages:
        raise SourceError("assets/texts/en is missing: English is every pool's fallback")
    for language in languages:
        strings, components = _read_language(os.path.join(texts_root, language))
        rules_language = dict(strings).get("RulesLanguage")
        if not rules_language or not re.match(r"^[a-z]{2}(_[A-Z]{2})?$", rules_language):
            raise SourceError("assets/texts/%s: RulesLanguage must be a language code" % language)
        write_text(out_root, "%s.lproj/localizedStrings.xml" % language, _strings_xml(strings))
        count += 1
        for class_name, name, rule, _pack in components:
            page = "compendium/%s-short/%s.html" % (rules_language, class_key(class_name))
            write_text(out_root, page, _page(rules_language, name, rule))
            count += 1
    return count

#include "webservices/ResponseProcessor.h"

#include "VRN/BoundedJson.h"
#include "VRN/Exception.h"
#include "VRN/StringUtils.h"

#include <boost/log/keywords/channel.hpp>
#include <boost/property_tree/ptree.hpp>
#include <tinyxml2.h>

#include <deque>

namespace VRN {

namespace {

namespace pt = boost::property_tree;
using severity = boost::log::trivial::severity_level;

class JSONResponseProcessor : public ResponseProcessor {
public:
    JSONResponseProcessor(ResponseProcessorOwner* owner, std::shared_ptr<std::vector<char>> body)
        : ResponseProcessor(owner, std::move(body))
    {}

    bool process() override
    {
        pt::ptree tree;
        try {
            VRN::readJsonTree(_body ? std::string(_body->begin(), _body->end()) : std::string(), tree);
        } catch (const std::exception& e) {
            BOOST_LOG_SEV(_logger(), severity::error) << "Exception when parsing JSON - " << e.what();
            return false;
        }
        _walk(tree, std::string());
        return true;
    }

private:
    void _walk(const pt::ptree& node, const std::string& parent)
    {
        for (const auto& child : node) {
            try {
                _owner->beginDecodingKey(child.first, parent);
                if (!child.second.empty())
                    _walk(child.second, child.first);
                _owner->endDecodingKey(child.first, parent, child.second.data());
            } catch (const std::exception& e) {
                BOOST_LOG_SEV(_logger(), severity::error)
                    << "Exception when traverrsing JSON property tree" << e.what();
            }
        }
    }
};

class XMLResponseProcessor : public ResponseProcessor, public tinyxml2::XMLVisitor {
public:
    XMLResponseProcessor(ResponseProcessorOwner* owner, std::shared_ptr<std::vector<char>> body)
        : ResponseProcessor(owner, std::move(body))
    {}

    bool process() override
    {
        tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
        if (!_body || document.Parse(_body->data(), _body->size()) != tinyxml2::XML_SUCCESS)
            return false;
        try {
            document.Accept(this);
        } catch (const Exception&) {
            return false;
        }
        return true;
    }

    bool Visit(const tinyxml2::XMLDeclaration& declaration) override
    {
        std::string text = declaration.Value() ? declaration.Value() : "";
        auto at = text.find("encoding=\"");
        if (at != std::string::npos) {
            at += 10;
            _latin1 = text.substr(at, text.find('"', at) - at) == "iso-8859-1";
        }
        return true;
    }

    bool VisitEnter(const tinyxml2::XMLElement& element, const tinyxml2::XMLAttribute* attribute) override
    {
        std::string name = element.Name();
        _stack.push_back(name);
        _owner->beginDecodingKey(name, _parentName(element));
        for (; attribute; attribute = attribute->Next())
            _owner->endDecodingAttribute(name, _text(attribute->Name()), _text(attribute->Value()));
        return true;
    }

    bool VisitExit(const tinyxml2::XMLElement& element) override
    {
        std::string name = element.Name();
        const tinyxml2::XMLNode* first = element.FirstChild();
        std::string text = first && first->ToText() ? _text(first->Value()) : std::string();
        if (_stack.empty())
            _throwsException("Found closing %s at root of document", name);
        std::string top = _stack.back();
        _stack.pop_back();
        if (top != name)
            _throwsException("Found closing %s not matching %s", name, top);
        _owner->endDecodingKey(name, _parentName(element), text);
        return true;
    }

private:
    static std::string _parentName(const tinyxml2::XMLElement& element)
    {
        const tinyxml2::XMLNode* parent = element.Parent();
        return parent && parent->ToElement() ? parent->ToElement()->Name() : std::string();
    }

    std::string _text(const char* text) const
    {
        std::string value = text ? text : "";
        return _latin1 ? StringUtils::latin1ToUtf8(value) : value;
    }

    std::deque<std::string> _stack;
    bool _latin1 = false;
};

} // namespace

ResponseProcessor::ResponseProcessor(ResponseProcessorOwner* owner, std::shared_ptr<std::vector<char>> body)
    : _owner(owner), _body(std::move(body))
{}

std::shared_ptr<ResponseProcessor> ResponseProcessor::create(int format, ResponseProcessorOwner* owner,
                                                             const std::shared_ptr<std::vector<char>>& body)
{
    if (format != 0)
        return std::make_shared<JSONResponseProcessor>(owner, body);
    return std::make_shared<XMLResponseProcessor>(owner, body);
}

ChannelLogger& ResponseProcessor::_logger()
{
    static ChannelLogger logger(boost::log::keywords::channel = std::string("WebService"));
    return logger;
}

void ResponseProcessor::_throwsException(const char* format, const std::string& a)
{
    std::string message = StringUtils::format(format, a);
    BOOST_LOG_SEV(_logger(), severity::error) << "WebService::ResponseProcessor::_throwsException: " << message << "\n";
    throw Exception(message);
}

void ResponseProcessor::_throwsException(const char* format, const std::string& a, const std::string& b)
{
    std::string message = StringUtils::format(format, a, b);
    BOOST_LOG_SEV(_logger(), severity::error) << "WebService::ResponseProcessor::_throwsException: " << message << "\n";
    throw Exception(message);
}

} // namespace VRN

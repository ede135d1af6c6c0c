#pragma once
// The XML helpers; the only header that brings pugixml in.
#include <string>

#include <pugixml.hpp>

// Text of the first direct child element named exactly `name`, else the default.
std::string xml_child_text(const pugi::xml_node& node, const char* name, const std::string& default_text);

// `<name>value</name>` appended to `parent`.
void xml_add_text_child(pugi::xml_node parent, const char* name, const std::string& value);
// The declaration on its own line, then the document without indentation, as the
// editors store their settings XML.
std::string xml_document_text(const pugi::xml_document& doc);

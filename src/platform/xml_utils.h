#pragma once
// The XML helpers; the only header that brings pugixml in.
#include <string>

#include <pugixml.hpp>

// Text of the first direct child element named exactly `name`, else the default.
std::string xml_child_text(const pugi::xml_node& node, const char* name, const std::string& default_text);

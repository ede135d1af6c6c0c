#include "platform/xml_utils.h"

#include <cstring>

namespace {

void appendText(const pugi::xml_node& node, std::string& text)
{
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            text += child.value();
        else if (child.type() == pugi::node_element)
            appendText(child, text);
    }
}

}  // namespace

std::string xml_child_text(const pugi::xml_node& node, const char* name, const std::string& default_text)
{
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element && std::strcmp(child.name(), name) == 0) {
            std::string text;
            appendText(child, text);
            return text;
        }
    }
    return default_text;
}

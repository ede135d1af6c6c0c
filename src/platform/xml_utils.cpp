/*
 * Wraps pugixml to read a child element's text, add a text child and print a document. Reading
 * gathers character and CDATA data from the whole subtree in document order, so markup inside an
 * element is flattened into its text.
 */
#include "platform/xml_utils.h"

#include <cstring>
#include <sstream>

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
        // Only the first element with exactly this name, compared case-sensitively, counts; an
        // empty element gives empty text, not the default.
        if (child.type() == pugi::node_element && std::strcmp(child.name(), name) == 0) {
            std::string text;
            appendText(child, text);
            return text;
        }
    }
    return default_text;
}

void xml_add_text_child(pugi::xml_node parent, const char* name, const std::string& value)
{
    parent.append_child(name).append_child(pugi::node_pcdata).set_value(value.c_str());
}

std::string xml_document_text(const pugi::xml_document& doc)
{
    std::ostringstream out;
    out << "<?xml version=\"1.0\"?>\r\n";
    doc.document_element().print(out, "", pugi::format_raw);
    out << "\r\n";
    return out.str();
}

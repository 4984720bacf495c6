#include "core/files/XmlAttributeList.h"

#include <type_traits>

// The element's attribute list is a private member of juce::XmlElement, written here as
// the framework's parser writes it: a linked list of the element's own attribute nodes,
// appended through the list's appender. That is how JUCE 7.0.5 keeps them
// (juce_XmlElement.h of that version); another version may keep them otherwise, and this
// file must be checked against it before the version here is changed.
static_assert (JUCE_MAJOR_VERSION == 7 && JUCE_MINOR_VERSION == 0 && JUCE_BUILDNUMBER == 5,
               "core/files/XmlAttributeList.cpp writes into juce::XmlElement's private attribute list as JUCE 7.0.5 "
               "keeps it: check it against this version's XmlElement (and run the XmlReader tests) before changing "
               "this check");

namespace
{
/** The element's list of attributes. The language checks no access in the arguments of an
    explicit instantiation, so the instantiation below may name the private member, and
    the function it defines hands that member out to this file alone. The list's type is
    taken from the member, never spelled: a framework that kept its attributes otherwise
    would not compile here (and the reader's comparison with the framework's parser in the
    tests would fail). */
template <auto member>
struct AttributeListOf
{
    friend auto& attributeListOf (juce::XmlElement& element) noexcept { return element.*member; }
};

template struct AttributeListOf<&juce::XmlElement::attributes>;

auto& attributeListOf (juce::XmlElement& element) noexcept;
} // namespace

namespace XmlAttributeList
{
void appendAll (juce::XmlElement& element, const std::vector<Attribute>& attributes)
{
    auto& list = attributeListOf (element);
    using List = std::remove_reference_t<decltype (list)>;
    using Node = std::remove_pointer_t<decltype (list.get())>;

    // The parser's own node, its name pooled as the parser pools it.
    typename List::Appender appender (list);
    for (const auto& attribute : attributes)
        appender.append (new Node (attribute.name, attribute.value));
}
} // namespace XmlAttributeList

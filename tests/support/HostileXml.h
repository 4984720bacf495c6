#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** Documents that crashed the framework's XML parser on every road a document takes (a
    settings file, an import, a host state, a reply from the network). */
namespace HostileXml
{
struct Form
{
    const char* what;
    juce::String text;
};

/** The two document type declarations, each around the root element a road expects
    (`openRoot` is its start tag with what it holds, e.g. "<ZW6II><Program Name=\"x\">"):
    an entity that names itself, which the parser expands without end, and a quote left
    open inside the declaration, which hid `levels` nested elements from a scan that
    skipped quoted text. */
inline std::vector<Form> documentTypeForms (const juce::String& openRoot, int levels = 200000)
{
    return {
        { "a self-referencing entity",
          "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY a \"x&a;\">]>" + openRoot + "<a v=\"&a;\">&a;</a>" },
        { "an unbalanced quote inside the declaration",
          "<!DOCTYPE x [ ' ]>" + openRoot + juce::String::repeatedString ("<a>", levels) },
    };
}
} // namespace HostileXml

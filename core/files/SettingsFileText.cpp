#include "core/files/SettingsFileText.h"
#include "core/files/UserFiles.h"

// The text below is the framework's XML writer's, byte for byte: its escaping of
// characters and its wrapping of attributes are those of JUCE 7.0.5 (the tests compare
// the two on every kind of character). Another version of the framework may write
// otherwise: check this writer against it before allowing that version here.
static_assert (JUCE_MAJOR_VERSION == 7 && JUCE_MINOR_VERSION == 0 && JUCE_BUILDNUMBER == 5,
               "core/files/SettingsFileText.cpp writes what JUCE 7.0.5's XmlElement writes: compare it with this "
               "version's writer (and run the SettingsFile tests) before changing this check");

namespace UserFiles
{
namespace
{
constexpr const char* newLine = "\r\n";
constexpr size_t lineWrapLength = 60;

/** The bytes of the characters the framework's writer leaves as they are: letters,
    digits and some ASCII punctuation. */
struct LeftAsIs
{
    bool byte[256] = {};

    constexpr LeftAsIs()
    {
        for (int c = 'a'; c <= 'z'; ++c) byte[c] = true;
        for (int c = 'A'; c <= 'Z'; ++c) byte[c] = true;
        for (int c = '0'; c <= '9'; ++c) byte[c] = true;
        for (const auto* p = " .,;:-()_+=?!$#@[]/|*%~{}'\\"; *p != 0; ++p)
            byte[(unsigned char) *p] = true;
    }
};

constexpr LeftAsIs leftAsIs;

/** An attribute value as the framework's writer escapes it, line ends too: character by
    character as its string reads them, a run of characters left as they are copied at
    once. */
void appendEscaped (std::string& out, const juce::String& value)
{
    const auto* p = value.toRawUTF8();

    for (;;)
    {
        const auto* run = p;
        while (leftAsIs.byte[(unsigned char) *p])
            ++p;
        out.append (run, (size_t) (p - run));

        juce::CharPointer_UTF8 character (p);
        const auto c = (juce::uint32) character.getAndAdvance();
        p = character.getAddress();

        switch (c)
        {
            case 0: return;
            case '&': out += "&amp;"; break;
            case '"': out += "&quot;"; break;
            case '>': out += "&gt;"; break;
            case '<': out += "&lt;"; break;
            default:
                out += "&#";
                out += std::to_string ((int) c);
                out += ';';
                break;
        }
    }
}

/** ` name="value"`, and its length. */
size_t appendAttribute (std::string& out, const char* name, const juce::String& value)
{
    const auto start = out.size();
    out += ' ';
    out += name;
    out += "=\"";
    appendEscaped (out, value);
    out += '"';
    return out.size() - start;
}

/** False for a text in which no parser finds an element: one whose first character after
    the blanks a parser skips is no "<". Most values are such texts, and need no parse. */
bool mayBeDocument (const juce::String& value)
{
    return *value.getCharPointer().findEndOfWhitespace() == '<';
}

/** The VALUE element of a value that is a document, as the framework writes it at the
    place of a child of the root: written within a root of its own and cut out. */
std::string documentValueText (const juce::String& key, std::unique_ptr<juce::XmlElement> document, const char* rootTag)
{
    juce::XmlElement root (rootTag);
    auto* element = root.createNewChildElement ("VALUE");
    element->setAttribute ("name", key);
    element->addChildElement (document.release());

    const auto text = root.toString().toStdString();
    const auto head = std::string ("<") + rootTag + ">" + newLine;
    const auto tail = std::string (newLine) + "</" + rootTag + ">" + newLine;
    const auto start = text.find (head) + head.size();
    return text.substr (start, text.size() - tail.size() - start);
}
} // namespace

std::string propertiesDocumentText (const juce::StringPairArray& pairs, const char* rootTag)
{
    const auto& keys = pairs.getAllKeys();
    const auto& values = pairs.getAllValues();

    std::string out;
    size_t expected = 128;
    for (int i = 0; i < values.size(); ++i)
        expected += 32 + keys[i].getNumBytesAsUTF8() + values[i].getNumBytesAsUTF8();
    out.reserve (expected);

    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    out += newLine;
    out += newLine;
    out += '<';
    out += rootTag;

    if (values.isEmpty())
    {
        out += "/>";
        out += newLine;
        return out;
    }

    out += '>';

    for (int i = 0; i < values.size(); ++i)
    {
        out += newLine;

        if (auto document = mayBeDocument (values[i]) ? parseXml (values[i]) : nullptr)
        {
            out += documentValueText (keys[i], std::move (document), rootTag);
            continue;
        }

        // The second attribute goes on a line of its own when the first one was longer
        // than the wrap length, indented to stand under it.
        out += "  <VALUE";
        if (appendAttribute (out, "name", keys[i]) > lineWrapLength)
        {
            out += newLine;
            out.append (8, ' ');
        }
        appendAttribute (out, "val", values[i]);
        out += "/>";
    }

    out += newLine;
    out += "</";
    out += rootTag;
    out += '>';
    out += newLine;
    return out;
}
} // namespace UserFiles

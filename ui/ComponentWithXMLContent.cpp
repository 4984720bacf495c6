/*
 * Builds a component from a layout compiled into the binary. The constructor reads the layout text
 * and loads it into a PluginUI child, then sizes itself to the layout's dimensions. resized keeps
 * that child at layout size and scales it to fill whatever size the component is given.
 */
#include "ui/ComponentWithXMLContent.h"

#include "resources/EmbeddedResources.h"

#include <vector>

juce::String ComponentWithXMLContent::readEmbeddedLayout (const juce::String& layoutFileName)
{
    int size = 0;
    // The resource name is the file name with dots replaced by underscores, so "main.xml" becomes
    // "main_xml".
    const auto* data = EmbeddedResources::lookup (layoutFileName.replaceCharacter ('.', '_').toRawUTF8(), size);

    // Missing data, an empty resource or a first byte of zero all give an empty string.
    if (data == nullptr || size <= 0 || data[0] == 0)
        return {};

    // Each byte is one character (Latin-1), up to the first zero byte.
    std::vector<juce::juce_wchar> characters;
    // One extra slot holds the terminating zero added after the loop.
    characters.reserve ((size_t) size + 1);

    for (int i = 0; i < size && data[i] != 0; ++i)
        characters.push_back ((juce::juce_wchar) (unsigned char) data[i]);

    characters.push_back (0);
    // The String takes its own copy, so the local vector may go away on return.
    return juce::String (juce::CharPointer_UTF32 (reinterpret_cast<juce::CharPointer_UTF32::CharType*> (characters.data())));
}

ComponentWithXMLContent::ComponentWithXMLContent (const juce::String& layoutFileName)
    : layoutName (layoutFileName)
{
    addKeyListener (this);
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (true);

    content = std::make_unique<PluginUI>();
    addAndMakeVisible (*content);
    content->loadLayout (readEmbeddedLayout (layoutName));

    // A layout without a size still gives the component at least 1 x 1.
    setSize (juce::jmax (1, content->layoutWidth), juce::jmax (1, content->layoutHeight));
}

ComponentWithXMLContent::~ComponentWithXMLContent()
{
    removeKeyListener (this);
    content.reset();
}

void ComponentWithXMLContent::resized()
{
    if (content == nullptr)
        return;

    const int cw = juce::jmax (1, content->layoutWidth), ch = juce::jmax (1, content->layoutHeight);
    content->setBounds (0, 0, cw, ch);
    // A layout of 1024 x 768 shown at 1536 x 1152 scales by 1.5 on each axis.
    content->setTransform (juce::AffineTransform::scale ((float) getWidth() / (float) cw,
                                                         (float) getHeight() / (float) ch));
}

bool ComponentWithXMLContent::keyPressed (const juce::KeyPress&, juce::Component*)
{
    // Every key press is consumed here, so none passes on to other listeners.
    return true;
}

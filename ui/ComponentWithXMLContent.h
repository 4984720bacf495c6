#pragma once

#include "ui/layout/PluginUI.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** A small window over the surface whose content is a control surface of its own, built
    from an embedded layout (the keyboard window, the remote-input window). The layout
    always fills the window, stretched on each axis. Keys pressed while it has the focus
    stop here, so none reaches the surface behind or the host. */
class ComponentWithXMLContent : public juce::Component,
                                public juce::KeyListener
{
public:
    explicit ComponentWithXMLContent (const juce::String& layoutFileName);
    ~ComponentWithXMLContent() override;

    void resized() override;
    bool keyPressed (const juce::KeyPress&, juce::Component*) override;
    using juce::Component::keyPressed;

    PluginUI* getContent() const noexcept { return content.get(); }
    const juce::String& getLayoutName() const noexcept { return layoutName; }

    /** The text of an embedded layout: its bytes up to the first zero, each as one
        character; empty when there is no such resource. */
    static juce::String readEmbeddedLayout (const juce::String& layoutFileName);

private:
    std::unique_ptr<PluginUI> content;
    juce::String layoutName;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ComponentWithXMLContent)
};

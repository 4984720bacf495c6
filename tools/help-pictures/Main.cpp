// Retakes the pictures of the help pages from the running control surface, so that
// they can be renewed whenever the surface changes. Run it through generate.sh, which
// gives it a display and a settings folder of its own.
//
//     zw6_help_pictures <output folder>

#include "processor/PluginProcessor.h"
#include "ui/PluginProjectAudioProcessorEditor.h"
#include "ui/ComponentWithXMLContent.h"
#include "ui/layout/PluginUI.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <dlfcn.h>
#include <iostream>

namespace
{
/** This is no standalone application, so the framework leaves X errors to Xlib's default
    handler, which ends the process over the window-manager atoms that a bare virtual
    display lacks. Those errors are harmless here. */
void ignoreXErrors()
{
    using Handler = int (*) (void*, void*);
    using SetHandler = Handler (*) (Handler);

    if (auto* lib = dlopen ("libX11.so.6", RTLD_LAZY))
        if (auto set = reinterpret_cast<SetHandler> (dlsym (lib, "XSetErrorHandler")))
            set ([] (void*, void*) { return 0; });
}

void pump (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

bool writeJpeg (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::JPEGImageFormat jpeg;
    jpeg.setQuality (0.85f);
    const bool written = out.openedOk() && jpeg.writeImageToStream (image, out);
    std::cout << (written ? "wrote " : "FAILED ") << file.getFullPathName() << " (" << image.getWidth() << " x "
              << image.getHeight() << ")" << std::endl;
    return written;
}

/** One picture: a part of a page of the surface, in the surface's base coordinates. */
struct Picture
{
    const char* fileName;
    const char* tabName;
    juce::Rectangle<int> area;
};

const Picture pictures[] {
    { "main_top.jpg",              "MAIN",     { 0, 0, 1024, 64 } },
    { "main_controls.jpg",         "MAIN",     { 0, 100, 1024, 332 } },
    { "main_drawbar_presets.jpg",  "MAIN",     { 0, 432, 1024, 336 } },
    { "edit_organ.jpg",            "EDIT ORGAN",   { 0, 0, 1024, 768 } },
    { "edit_effects.jpg",          "EDIT EFFECTS", { 0, 0, 1024, 768 } },
    { "session_recorder.jpg",      "AUDITION", { 0, 0, 1024, 128 } },
    { "global_settings.jpg",       "SETTINGS", { 0, 0, 1024, 768 } },
};
}

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: zw6_help_pictures <output folder>" << std::endl;
        return 2;
    }

    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    if (! folder.isDirectory())
    {
        std::cerr << "no such folder: " << argv[1] << std::endl;
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI gui;
    ignoreXErrors();
    int failures = 0;
    {
        PluginProjectAudioProcessor processor;
        processor.prepareToPlay (48000.0, 256);
        std::unique_ptr<PluginProjectAudioProcessorEditor> editor (
            dynamic_cast<PluginProjectAudioProcessorEditor*> (processor.createEditor()));
        if (editor == nullptr)
            return 1;

        editor->setSize (PluginProjectAudioProcessorEditor::baseWidth, PluginProjectAudioProcessorEditor::baseHeight);
        editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        editor->setVisible (true);
        pump (800);

        auto* surface = editor->getSurface();
        for (const auto& picture : pictures)
        {
            surface->showPanel (picture.tabName);
            pump (400);
            const auto shot = editor->createComponentSnapshot (picture.area, true, 1.0f);
            if (! writeJpeg (shot, folder.getChildFile (picture.fileName)))
                ++failures;
        }

        // The remote input window over the effects page.
        surface->showPanel ("EDIT EFFECTS");
        editor->showRemoteInputWindow();
        pump (800);
        if (auto* window = editor->getRemoteInputWindow())
        {
            const auto area = editor->getLocalArea (window, window->getLocalBounds()).getIntersection (editor->getLocalBounds());
            if (! writeJpeg (editor->createComponentSnapshot (area, true, 1.0f), folder.getChildFile ("remote_input_settings.jpg")))
                ++failures;
        }
        else
        {
            ++failures;
        }

        editor->removeFromDesktop();
        editor.reset();
        processor.releaseResources();
    }
    pump (50);
    return failures == 0 ? 0 : 1;
}

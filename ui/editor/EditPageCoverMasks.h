#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class CoverMaskComponent;
class PluginUI;

/** The masks that grey out the two edit pages while an engine switch makes them not
    apply: the organ page under the first-generation organ ("btn_OrganVersion1"), the
    effects page under the legacy amplifier ("sld_AmpSelection"). Each mask lies over
    its page, holes where the page stays usable.

    Made by the editor's build step and deleted before the surface; message thread only.
*/
class EditPageCoverMasks
{
public:
    EditPageCoverMasks();
    ~EditPageCoverMasks();

    /** Lays a mask over each edit page the surface has (hidden until switched on). */
    void create (PluginUI& surface);

    /** Follows a switch's host parameter (normalised 0..1) without a new picture: a mask
        already showing keeps its picture. Other controls change nothing. */
    void showSwitch (const juce::String& controlId, float normalised);

    /** Opening an edit page: a mask that is on takes a new picture of its page. */
    void refresh (juce::AudioProcessor& processor);

    /** The masks, null before create and for a page the surface lacks. */
    CoverMaskComponent* getOrganMask() const noexcept { return organMask.get(); }
    CoverMaskComponent* getEffectsMask() const noexcept { return effectsMask.get(); }

    /** Takes both masks away. */
    void clear();

private:
    std::unique_ptr<CoverMaskComponent> organMask, effectsMask;

    JUCE_DECLARE_NON_COPYABLE (EditPageCoverMasks)
};

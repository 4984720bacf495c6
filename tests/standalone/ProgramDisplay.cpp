/*
 * Reads the standalone program's screen back through command-line tools run in the program's own
 * environment. grab captures one screen area into a temporary PNG file and loads it. difference
 * compares two pictures pixel by pixel. eventuallyShows, stillPicture and waitForWindowNamed each
 * repeat a grab or a window search every tenth of a second until their condition holds or the
 * bound passes.
 */
#include "standalone/ProgramDisplay.h"
#include "support/WaitFor.h"

namespace ProgramDisplay
{
namespace
{
juce::uint32 rgb (const juce::Image::BitmapData& data, int x, int y)
{
    // Alpha is masked off, so pixels that differ only in alpha count as equal.
    return data.getPixelColour (x, y).getARGB() & 0x00ffffffu;
}

/** Asks again every tenth of a second (each look reads the display back) until the
    condition holds or the bound passes. */
bool within (int boundMs, const std::function<bool()>& condition)
{
    return waitFor (condition, std::chrono::milliseconds (boundMs), std::chrono::milliseconds (100));
}
} // namespace

juce::Image grab (const ProgramRunner::StandaloneRun& run, juce::Rectangle<int> screenArea)
{
    if (screenArea.isEmpty())
        return {};

    const auto file = juce::File::createTempFile (".png");
    int status = -1;
    // The crop is given as WxH+X+Y: an area at (10, 20) of 300 by 200 pixels gives
    // "300x200+10+20".
    ProgramRunner::run ({ "import", "-window", "root", "-crop",
                          std::to_string (screenArea.getWidth()) + "x" + std::to_string (screenArea.getHeight())
                              + "+" + std::to_string (screenArea.getX()) + "+" + std::to_string (screenArea.getY()),
                          "png:" + file.getFullPathName().toStdString() },
                        run.environment(), &status);
    auto image = status == 0 ? juce::ImageFileFormat::loadFrom (file) : juce::Image();
    file.deleteFile();
    // A picture whose size is not exactly the area's is refused, so a crop cut short by the
    // screen's edge yields an invalid image.
    return image.isValid() && image.getBounds() == screenArea.withZeroOrigin() ? image : juce::Image();
}

double difference (const juce::Image& a, const juce::Image& b)
{
    // Pictures that cannot be compared count as wholly different, so the first look in
    // stillPicture, made against an empty `last`, never passes.
    if (! a.isValid() || ! b.isValid() || a.getBounds() != b.getBounds() || a.getBounds().isEmpty())
        return 1.0;

    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    int differing = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            differing += rgb (da, x, y) != rgb (db, x, y) ? 1 : 0;

    // For example, 3 differing pixels in a 100 by 50 picture give 0.0006.
    return (double) differing / (double) (a.getWidth() * a.getHeight());
}

bool eventuallyShows (const ProgramRunner::StandaloneRun& run, juce::Rectangle<int> screenArea,
                      const std::function<bool (const juce::Image&)>& condition, int boundMs)
{
    return within (boundMs, [&]
    {
        const auto picture = grab (run, screenArea);
        return picture.isValid() && condition (picture);
    });
}

juce::Image stillPicture (const ProgramRunner::StandaloneRun& run, juce::Rectangle<int> screenArea, int boundMs)
{
    juce::Image last;
    const auto settled = within (boundMs, [&]
    {
        auto picture = grab (run, screenArea);
        const bool still = picture.isValid() && difference (picture, last) == 0.0;
        // The new picture is kept even when it is invalid, so each look compares only with the one
        // just before it.
        last = picture;
        if (! still)
            return false;

        // A picture of one colour throughout, such as an area not painted yet, does not count as
        // settled.
        const juce::Image::BitmapData data (picture, juce::Image::BitmapData::readOnly);
        const auto first = rgb (data, 0, 0);
        for (int y = 0; y < picture.getHeight(); ++y)
            for (int x = 0; x < picture.getWidth(); ++x)
                if (rgb (data, x, y) != first)
                    return true;
        return false;
    });
    return settled ? last : juce::Image();
}

ProgramRunner::WindowGeometry waitForWindowNamed (ProgramRunner::StandaloneRun& run, const juce::String& name, int boundMs)
{
    ProgramRunner::WindowGeometry found;
    // The result of within is not checked: on time-out the caller gets what the last lookup of a
    // single window left in found, or a default geometry.
    within (boundMs, [&]
    {
        // By name alone: the framework's dialogs do not carry the process ID, and the
        // display is the program's own.
        const auto ids = juce::StringArray::fromLines (ProgramRunner::run ({ "xdotool", "search", "--onlyvisible", "--name",
                                                                             "^" + name.toStdString() + "$" },
                                                                           run.environment())
                                                           .trim());
        // Several windows of this name count as none, so an ambiguous name waits out the whole
        // bound.
        if (ids.size() != 1 || ids[0].isEmpty())
            return false;
        found = run.getGeometry (ids[0]);
        return ! found.bounds.isEmpty();
    });
    return found;
}
} // namespace ProgramDisplay

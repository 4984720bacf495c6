// Restoring host states: the time of setStateInformation for states of growing size, of
// reading their XML (against the framework's own parser, where that ends in reasonable
// time), of states with long unsaved scripts and with many of them, and of the first save
// after such a restore. A restore is linear in the state's size when the time per
// kilobyte stays flat from the smallest to the largest state. Times are the CPU time of
// the thread that does the work.
//
//   zw6_bench_state
//   MALLOC_MMAP_THRESHOLD_=33554432 zw6_bench_state   (a heap that keeps large blocks)
//   zw6_bench_state --long-name    (only the state with a program name of 100 MB, whose
//                                   peak memory is that of the process, so alone in it:
//                                   past the bytes a state may have, refused unread)
//   zw6_bench_state --long-name-within-bound   (the same with a name of 30 MB: read, cut)

#include "bench/BenchRunSupport.h"
#include "core/files/UserFiles.h"
#include "miditools/scripts/QvoMidiJSProcessor.h"
#include "processor/PluginProcessor.h"
#include "tests/support/PluginStateBlob.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

namespace
{
/** The calling thread's CPU time for the work: what other load on the machine takes from
    the core does not count (a restore runs on one thread). */
double millisecondsOf (const std::function<void()>& work)
{
    const auto start = BenchRunSupport::threadCpuSeconds();
    work();
    return (BenchRunSupport::threadCpuSeconds() - start) * 1000.0;
}

double medianMilliseconds (int runs, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int run = 0; run < runs; ++run)
        times.push_back (millisecondsOf (work));
    std::sort (times.begin(), times.end());
    return times[times.size() / 2];
}

juce::String documentWithRows (int rows)
{
    juce::MemoryOutputStream text;
    text << "<ZW6II><Program Name=\"Bench\">";
    for (int i = 0; i < rows; ++i)
        text << "<Parameter ID=\"" << (i % 2 == 0 ? "sld_Volume" : "sld_Drive") << "\" Value=\""
             << juce::String ((double) (i % 1000) / 1000.0) << "\"/>";
    text << "</Program></ZW6II>";
    return text.toString();
}

/** A state as the organ writes it, with unsaved scripts of these texts beside the program. */
juce::String documentWithScripts (int count, const std::function<juce::String (int)>& textOf)
{
    juce::XmlElement root ("ZW6II");
    root.createNewChildElement ("Program")->setAttribute ("Name", "Bench");
    auto* scripts = root.createNewChildElement ("UnsavedScripts");
    for (int i = count; --i >= 0;)
    {
        auto* script = new juce::XmlElement ("Script");
        script->setAttribute ("Title", "New Script");
        if (i == 0)
            script->setAttribute ("Current", 1);
        script->setAttribute ("Text", textOf (i));
        scripts->prependChildElement (script);
    }
    return root.toString (juce::XmlElement::TextFormat().singleLine());
}

juce::String scriptOfLines (int lines)
{
    juce::MemoryOutputStream text;
    for (int i = 0; i < lines; ++i)
        text << "ZW6.fromCC(" << (i % 128) << ").toCC(11); // line " << i << "\n";
    return text.toString();
}

void restoreRows()
{
    PluginProjectAudioProcessor p;
    std::printf ("Parameter rows, through setStateInformation:\n");
    std::printf ("%10s %12s %12s %14s\n", "rows", "kilobytes", "ms (median)", "ms per 100 kB");
    for (const int rows : { 147, 1000, 10000, 100000, 300000 })
    {
        const auto state = stateBlob (documentWithRows (rows));
        const double kb = (double) state.getSize() / 1024.0;
        const double ms = medianMilliseconds (5, [&] { p.setStateInformation (state.getData(), (int) state.getSize()); });
        std::printf ("%10d %12.1f %12.2f %14.3f\n", rows, kb, ms, ms / kb * 100.0);
    }
}

void readDocuments()
{
    struct Document
    {
        const char* what;
        juce::String text;
        bool framework;   // the framework's parser ends in reasonable time on it
    };
    const Document documents[] = {
        { "script of 2,000 lines", documentWithScripts (1, [] (int) { return scriptOfLines (2000); }), true },
        { "script of 10,000 lines", documentWithScripts (1, [] (int) { return scriptOfLines (10000); }), true },
        { "script of 20,000 lines", documentWithScripts (1, [] (int) { return scriptOfLines (20000); }), true },
        { "script of 60,000 lines", documentWithScripts (1, [] (int) { return scriptOfLines (60000); }), false },
        { "4 M bare line ends", documentWithScripts (1, [] (int) { return juce::String::repeatedString ("\n", 4 << 20); }), false },
        { "300,000 parameter rows", documentWithRows (300000), true },
        { "4 MB of \"&\" in a text", "<ZW6II>" + juce::String::repeatedString ("&", 4 << 20) + "</ZW6II>", false },
    };

    std::printf ("\nReading the XML of a state (UserFiles::parseXml), and the framework's parser on the same text:\n");
    std::printf ("%-26s %12s %14s %14s %16s\n", "document", "kilobytes", "reader ms", "ms per 100 kB", "framework ms");
    for (const auto& d : documents)
    {
        const double kb = (double) d.text.getNumBytesAsUTF8() / 1024.0;
        const double ours = medianMilliseconds (3, [&] { UserFiles::parseXml (d.text); });
        std::printf ("%-26s %12.1f %14.1f %14.3f ", d.what, kb, ours, ours / kb * 100.0);
        if (d.framework)
            std::printf ("%16.1f\n", millisecondsOf ([&] { juce::XmlDocument (d.text).getDocumentElement(); }));
        else
            std::printf ("%16s\n", "(not run)");
        std::fflush (stdout);
    }
}

void restoreLongScripts()
{
    std::printf ("\nOne long unsaved script, through setStateInformation and the editor opening it:\n");
    std::printf ("%-26s %12s %12s %14s\n", "script", "kilobytes", "ms", "ms per 100 kB");

    const std::pair<const char*, std::function<juce::String()>> scripts[] = {
        { "20,000 lines", [] { return scriptOfLines (20000); } },
        { "60,000 lines", [] { return scriptOfLines (60000); } },
        { "4 M bare line ends", [] { return juce::String::repeatedString ("\n", 4 << 20); } },
    };

    for (const auto& [what, make] : scripts)
    {
        const auto text = make();
        const auto state = stateBlob (documentWithScripts (1, [&] (int) { return text; }));
        PluginProjectAudioProcessor p;
        const double kb = (double) state.getSize() / 1024.0;
        const double ms = millisecondsOf ([&] { p.setStateInformation (state.getData(), (int) state.getSize()); });
        std::printf ("%-26s %12.1f %12.1f %14.3f\n", what, kb, ms, ms / kb * 100.0);
        std::fflush (stdout);
    }
}

void restoreManyScripts()
{
    std::printf ("\nMany unsaved scripts: restored on a host's thread, the first save before the editor has\n"
                 "opened them, the editor opening them, and a restore on the message thread:\n");
    std::printf ("%-34s %10s %12s %12s %12s %12s\n", "state", "kilobytes", "restore ms", "1st save ms", "opening ms", "again ms");

    const juce::String longPrefix = juce::String::repeatedString ("ZW6.fromCC(7).toCC(11); // the same line\n", 250);
    const std::pair<const char*, juce::String> states[] = {
        { "256 scripts", documentWithScripts (256, [] (int i) { return "ZW6.fromCC(" + juce::String (i % 128) + ").toCC(7);"; }) },
        { "10,000 scripts", documentWithScripts (10000, [] (int i) { return "// " + juce::String (i); }) },
        { "30,000 scripts", documentWithScripts (30000, [] (int i) { return "// " + juce::String (i); }) },
        { "5,000 long texts, differing at the end", documentWithScripts (5000, [&] (int i) { return longPrefix + juce::String (i); }) },
    };

    for (const auto& [what, document] : states)
    {
        const auto state = stateBlob (document);
        PluginProjectAudioProcessor p;
        double restoreMs = 0.0, saveMs = 0.0;

        std::thread host ([&]
        {
            restoreMs = millisecondsOf ([&] { p.setStateInformation (state.getData(), (int) state.getSize()); });
            juce::MemoryBlock saved;
            saveMs = millisecondsOf ([&] { p.getStateInformation (saved); });
        });
        host.join();

        const double openMs = millisecondsOf ([&]
        {
            while (juce::MessageManager::getInstance()->runDispatchLoopUntil (1), p.scriptProcessor->getNumTabs() < 2)
                ;
        });
        const double againMs = millisecondsOf ([&] { p.setStateInformation (state.getData(), (int) state.getSize()); });

        std::printf ("%-34s %10.1f %12.1f %12.1f %12.1f %12.1f\n", what, (double) state.getSize() / 1024.0,
                     restoreMs, saveMs, openMs, againMs);
        std::fflush (stdout);
    }
}
/** The process's peak resident memory so far, in megabytes. */
double peakMegabytes()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return (double) usage.ru_maxrss / 1024.0;
}

/** A state whose program name is `nameBytes` long, restored: the time, the process's
    peak memory before and after, and what was saved again. */
void restoreLongName (size_t nameBytes)
{
    // A name of 100 MB, read whole, kept and written again, took 22.6 s and 813 MB of peak
    // memory to restore. Past the most bytes a state may have it is now refused unread;
    // within it the name comes back cut. The state's own bytes are made first, so the
    // peak before the restore is what the host holds.
    const std::string head = "<ZW6II><Program Name=\"";
    const std::string tail = "\"><Parameter ID=\"sld_Volume\" Value=\"0.25\"/></Program></ZW6II>";
    const size_t textBytes = head.size() + nameBytes + tail.size();

    // Written in place, as a host holds it: the state's bytes and nothing more.
    juce::MemoryBlock state (8 + textBytes + 1, false);
    auto* bytes = static_cast<char*> (state.getData());
    const juce::uint32 header[] = { juce::ByteOrder::swapIfBigEndian ((juce::uint32) 0x21324356),
                                    juce::ByteOrder::swapIfBigEndian ((juce::uint32) (textBytes + 1)) };
    std::memcpy (bytes, header, sizeof (header));
    std::memcpy (bytes + 8, head.data(), head.size());
    std::memset (bytes + 8 + head.size(), 'N', nameBytes);
    std::memcpy (bytes + 8 + head.size() + nameBytes, tail.data(), tail.size());
    bytes[8 + textBytes] = 0;
    const double stateMegabytes = (double) state.getSize() / (1024.0 * 1024.0);

    PluginProjectAudioProcessor p;
    p.takeRecoveryReports();
    const double peakBefore = peakMegabytes();
    const auto wallStart = std::chrono::steady_clock::now();
    const double ms = millisecondsOf ([&] { p.setStateInformation (state.getData(), (int) state.getSize()); });
    const double wallMs = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - wallStart).count();
    const double peakAfter = peakMegabytes();

    juce::MemoryBlock saved;
    p.getStateInformation (saved);

    std::printf ("A program name of %.0f MB, through setStateInformation:\n", (double) nameBytes / 1.0e6);
    std::printf ("%12s %12s %12s %16s %16s %14s\n", "state MB", "CPU ms", "wall ms", "peak before MB", "peak after MB", "saved kB");
    std::printf ("%12.1f %12.1f %12.1f %16.1f %16.1f %14.1f\n", stateMegabytes, ms, wallMs, peakBefore, peakAfter,
                 (double) saved.getSize() / 1024.0);
    const auto document = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    const auto* program = document != nullptr ? document->getChildByName ("Program") : nullptr;
    std::printf ("program name saved again: %d characters\n", program != nullptr ? program->getStringAttribute ("Name").length() : -1);
    for (const auto& line : p.takeRecoveryReports())
        std::printf ("told: %s\n", line.toRawUTF8());
}
} // namespace

int main (int argc, char** argv)
{
    BenchRunSupport::TemporaryHome home;
    juce::ScopedJuceInitialiser_GUI juce;

    // Each alone in its process: the peak memory is the process's.
    if (argc > 1 && std::strcmp (argv[1], "--long-name") == 0)
    {
        restoreLongName (100 * 1000 * 1000);
        return 0;
    }
    if (argc > 1 && std::strcmp (argv[1], "--long-name-within-bound") == 0)
    {
        restoreLongName (30 * 1000 * 1000);
        return 0;
    }

    restoreRows();
    readDocuments();
    restoreLongScripts();
    restoreManyScripts();
    return 0;
}

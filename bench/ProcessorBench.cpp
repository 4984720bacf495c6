// Render speed and memory of the instrument as a host runs it: fixed workloads rendered
// offline through the processor at 44100 Hz in 64- and 512-sample blocks. The figure is
// the real-time factor, seconds of audio per CPU second of the rendering thread. The
// memory of one instance is measured first, in a fresh process: bytes allocated by
// construction and prepareToPlay, and the resident size.
//
//   zw6_bench [--seconds S] [--only TEXT] [--write-reference FOLDER | --compare-reference FOLDER]
//
// --only keeps the workloads whose description starts with the text ("long blocks": the
// figure of blocks longer than prepared crowded with events).
//
// A reference render (a short render of every workload, as raw floats) is what speed
// work is checked against: the output must stay the same to floating-point rounding.

#include "bench/BenchRunSupport.h"
#include "bench/BenchWorkloads.h"
#include "core/ControlTable.h"
#include "engine/chain/OrganSignalChain.h"
#include "processor/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <malloc.h>
#include <unistd.h>

using namespace BenchWorkloads;

namespace
{
constexpr double sampleRate = 44100.0;

using BenchRunSupport::threadCpuSeconds;

std::size_t residentBytes()
{
    long pages = 0, resident = 0;
    if (auto* f = std::fopen ("/proc/self/statm", "r"))
    {
        if (std::fscanf (f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose (f);
    }
    return (std::size_t) resident * (std::size_t) sysconf (_SC_PAGESIZE);
}

std::size_t heapBytesInUse()
{
    const auto info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

double mebibytes (std::size_t bytes) { return (double) bytes / (1024.0 * 1024.0); }

using BenchRunSupport::TemporaryHome;

class Instrument
{
public:
    /** warmUpSeconds of silence come before the keys, as in an instance that has been
        open for a while (the spring reverb at level 0 settles after about 11 s). */
    Instrument (const Workload& w, int blockSize, double warmUpSeconds = 0.0,
                const char* settingAfterWarmUp = nullptr, float settingValue = 0.0f)
        : buffer (2, blockSize)
    {
        processor.prepareToPlay (sampleRate, blockSize);

        if (w.effects == Effects::allOn)
            for (auto& s : allEffectsOn())
                set (s.id, s.value);
        if (w.legacyEngine)
            set ("btn_OrganVersion1", 1.0f);

        // The switches work behind the output fader: let them settle before any key.
        renderSeconds (0.3);
        if (warmUpSeconds > 0.0)
            renderSeconds (warmUpSeconds);
        if (settingAfterWarmUp != nullptr)
            set (settingAfterWarmUp, settingValue);
        pending = noteOns (w.keys);
        renderSeconds (0.5);   // attack and key travel done before timing
    }

    void set (const char* id, float value)
    {
        processor.getParameters()[findControlIndex (id)]->setValueNotifyingHost (value);
    }

    /** Which effect stages ran since the last clearActivity. */
    const StageActivity& activity() const { return processor.signalChain->stageActivity; }
    void clearActivity() { processor.signalChain->stageActivity.clear(); }

    /** MIDI for the start of the next block. */
    void play (const juce::MidiBuffer& events) { pending.addEvents (events, 0, -1, 0); }

    /** Renders about the given time; calls sink with every block. */
    template <typename Sink>
    int renderSeconds (double seconds, Sink&& sink)
    {
        const int blocks = juce::jmax (1, (int) (seconds * sampleRate / buffer.getNumSamples()));
        for (int b = 0; b < blocks; ++b)
        {
            midi.clear();
            if (! pending.isEmpty())
            {
                midi.swapWith (pending);
                pending.clear();
            }
            processor.processBlock (buffer, midi);
            sink (buffer);
        }
        return blocks * buffer.getNumSamples();
    }

    int renderSeconds (double seconds)
    {
        return renderSeconds (seconds, [] (const juce::AudioBuffer<float>&) {});
    }

private:
    PluginProjectAudioProcessor processor;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi, pending;
};

std::vector<Workload> workloads()
{
    std::vector<Workload> list;
    for (auto effects : { Effects::factory, Effects::allOn })
        for (auto keys : { Keys::none, Keys::oneNote, Keys::chords, Keys::everyKey })
            list.push_back ({ keysName (keys), keys, effects, false });
    for (auto keys : { Keys::chords, Keys::everyKey })
        list.push_back ({ keysName (keys), keys, Effects::factory, true });
    return list;
}

juce::String describe (const Workload& w)
{
    juce::String s (w.legacyEngine ? "legacy engine, " : "");
    s << (w.effects == Effects::allOn ? "all effects on, " : "factory effects, ") << w.name;
    return s;
}

void reportMemory()
{
    const auto heapBefore = heapBytesInUse();
    const auto residentBefore = residentBytes();
    {
        const double start = juce::Time::getMillisecondCounterHiRes();
        PluginProjectAudioProcessor processor;
        processor.prepareToPlay (sampleRate, 512);
        const double firstSeconds = (juce::Time::getMillisecondCounterHiRes() - start) * 0.001;
        const auto heapAfter = heapBytesInUse();
        const auto residentAfter = residentBytes();

        std::printf ("Memory of one instance (construction + prepareToPlay at 44100 Hz):\n");
        std::printf ("  heap allocated          %8.2f MiB\n", mebibytes (heapAfter - heapBefore));
        std::printf ("  resident, this instance %8.2f MiB\n", mebibytes (residentAfter - residentBefore));
        std::printf ("  resident, whole process %8.2f MiB\n", mebibytes (residentAfter));

        // Later instances beside the first, as a host loads several; the first start
        // wrote the program bank, so these find it in place, as every later start does.
        auto createOne = []
        {
            const double begin = juce::Time::getMillisecondCounterHiRes();
            PluginProjectAudioProcessor another;
            another.prepareToPlay (sampleRate, 512);
            return (juce::Time::getMillisecondCounterHiRes() - begin) * 0.001;
        };
        createOne();
        double later = 1.0e9;
        for (int i = 0; i < 3; ++i)
            later = std::min (later, createOne());
        std::printf ("Time to create and prepare one instance (wall clock):\n");
        std::printf ("  first start (writes the bank) %8.3f s\n", firstSeconds);
        std::printf ("  later instance (best of 3)    %8.3f s\n\n", later);
    }
}

/** The stages that ran and those left out, with the share of samples where not all. */
juce::String describeStages (const StageActivity& a)
{
    juce::StringArray ran, leftOut;
    for (int s = 0; s < StageActivity::numStages; ++s)
    {
        const auto run = a.ran[(size_t) s], skipped = a.skipped[(size_t) s];
        const juce::String name (StageActivity::name (s));
        if (skipped == 0)
            ran.add (name);
        else if (run == 0)
            leftOut.add (name);
        else
            leftOut.add (name + " " + juce::String (100.0 * (double) skipped / (double) (run + skipped), 0) + " %");
    }
    return "ran: " + ran.joinIntoString (", ") + "; left out: " + (leftOut.isEmpty() ? juce::String ("none") : leftOut.joinIntoString (", "));
}

void reportSpeed (double seconds, const juce::String& only)
{
    constexpr double warmUpSeconds = 15.0;
    std::printf ("Real-time factor (seconds of audio per CPU second, one core), %.0f s per run after %.0f s of silence:\n",
                 seconds, warmUpSeconds);
    std::printf ("  %-56s %10s %10s\n", "workload", "64", "512");

    // The probe-like workload is timed too; the reference renders leave it out, so that
    // stored references stay comparable.
    auto list = workloads();
    list.insert (list.begin(), { keysName (Keys::probe), Keys::probe, Effects::factory, false });
    double chordFactor[2] {}, idleFactor[2] {};

    for (const auto& w : list)
    {
        if (only.isNotEmpty() && ! describe (w).startsWith (only))
            continue;

        double factor[2] {};
        int column = 0;
        juce::String stages;
        for (int blockSize : { 64, 512 })
        {
            Instrument instrument (w, blockSize, warmUpSeconds);
            instrument.clearActivity();
            int samples = 0;
            const double start = threadCpuSeconds();
            if (w.keys == Keys::probe)
            {
                // A new chord every two seconds.
                for (int chord = 1; samples < (int) (seconds * sampleRate); ++chord)
                {
                    instrument.play (probeChordChange (chord));
                    samples += instrument.renderSeconds (probeChordSeconds);
                }
            }
            else
            {
                samples = instrument.renderSeconds (seconds);
            }
            const double cpu = threadCpuSeconds() - start;
            factor[column++] = ((double) samples / sampleRate) / juce::jmax (1.0e-9, cpu);
            if (blockSize == 512)
                stages = describeStages (instrument.activity());
        }
        std::printf ("  %-56s %9.1fx %9.1fx\n", describe (w).toRawUTF8(), factor[0], factor[1]);
        std::printf ("      stages %s\n", stages.toRawUTF8());
        std::fflush (stdout);

        if (! w.legacyEngine && w.keys == Keys::chords)
            chordFactor[w.effects == Effects::allOn ? 1 : 0] = factor[1];
        if (! w.legacyEngine && w.keys == Keys::none)
            idleFactor[w.effects == Effects::allOn ? 1 : 0] = factor[1];
    }

    // The cost of a sample is the inverse of the real-time factor.
    for (int e = 0; e < 2; ++e)
        if (chordFactor[e] > 0.0 && idleFactor[e] > 0.0)
            std::printf ("  idle costs %.0f %% of the 10-note chord (%s, block 512)\n", 100.0 * chordFactor[e] / idleFactor[e],
                         e == 0 ? "factory effects" : "all effects on");
    std::printf ("\n");
}

/** Blocks longer than prepared that are crowded with events: blocks of 4,096 samples
    after a preparation for 512, every note event in the first piece. The figure is the
    CPU time of one block, and its growth from 2,000 to 8,000 events (placing a piece's
    events one by one from the front made it grow with their square). */
void reportLongBlockEvents()
{
    std::printf ("Blocks of 4096 samples after preparing for 512, every event in the first 512 (CPU per block):\n");
    const int counts[] = { 2000, 8000 };
    double perBlock[2] {};
    for (size_t c = 0; c < std::size (counts); ++c)
    {
        PluginProjectAudioProcessor processor;
        processor.prepareToPlay (sampleRate, 512);
        juce::AudioBuffer<float> buffer (2, 4096);
        juce::MidiBuffer events;
        for (int i = 0; i < counts[c]; ++i)
        {
            const int note = 36 + (i / 2) % 61;
            events.addEvent (i % 2 == 0 ? juce::MidiMessage::noteOn (1, note, (juce::uint8) 100) : juce::MidiMessage::noteOff (1, note),
                             i * 512 / counts[c]);
        }

        constexpr int blocks = 20;
        double cpu = 0.0;
        for (int b = 0; b < blocks; ++b)
        {
            juce::MidiBuffer midi (events);
            const double start = threadCpuSeconds();
            processor.processBlock (buffer, midi);
            cpu += threadCpuSeconds() - start;
        }
        perBlock[c] = cpu / blocks;
        std::printf ("  %5d events %10.3f ms\n", counts[c], 1000.0 * perBlock[c]);
    }
    std::printf ("  four times the events cost %.1f times as much\n\n", perBlock[1] / juce::jmax (1.0e-9, perBlock[0]));
}

juce::File referenceFile (const juce::File& folder, int index)
{
    return folder.getChildFile ("render-" + juce::String (index) + ".f32");
}

/** One reference case: a workload at a block size, after some silence. */
struct ReferenceCase
{
    Workload workload;
    int blockSize = 64;
    double warmUpSeconds = 0.0;
    /** A setting made after the warm-up, before the keys (nullptr: none). */
    const char* settingAfterWarmUp = nullptr;
    float settingValue = 0.0f;
};

/** Every workload in 64-sample blocks, then the chords, all keys and all effects in
    blocks of 1, 16 and 4,096 samples (the paths of short and long blocks), then the
    spring reverb raised after it has rested at level 0 for 15 s. New cases join at the
    end, so that stored references stay comparable. */
std::vector<ReferenceCase> referenceCases()
{
    std::vector<ReferenceCase> cases;
    for (const auto& w : workloads())
        cases.push_back ({ w, 64 });

    const Workload chords { keysName (Keys::chords), Keys::chords, Effects::factory, false };
    const Workload everyKey { keysName (Keys::everyKey), Keys::everyKey, Effects::factory, false };
    const Workload allOn { keysName (Keys::chords), Keys::chords, Effects::allOn, false };
    for (int blockSize : { 1, 16, 4096 })
        for (const auto& w : { chords, everyKey, allOn })
            cases.push_back ({ w, blockSize });

    for (int blockSize : { 1, 64 })
        cases.push_back ({ chords, blockSize, 15.0, "sld_SpringReverbLevel", 0.5f });
    return cases;
}

/** Renders every reference case: held, released (keys travelling back and at rest), a
    quick release and press again, and held once more. */
std::vector<std::vector<float>> referenceRenders()
{
    std::vector<std::vector<float>> renders;
    for (const auto& c : referenceCases())
    {
        const auto& w = c.workload;
        Instrument instrument (w, c.blockSize, c.warmUpSeconds, c.settingAfterWarmUp, c.settingValue);
        std::vector<float> samples;
        auto keep = [&samples] (const juce::AudioBuffer<float>& b)
        {
            for (int i = 0; i < b.getNumSamples(); ++i)
                for (int ch = 0; ch < 2; ++ch)
                    samples.push_back (b.getSample (ch, i));
        };

        juce::MidiBuffer offs;
        for (const auto m : noteOns (w.keys))
        {
            const auto on = m.getMessage();
            offs.addEvent (juce::MidiMessage::noteOff (on.getChannel(), on.getNoteNumber(), (juce::uint8) 64), 0);
        }

        instrument.renderSeconds (1.0, keep);
        instrument.play (offs);
        instrument.renderSeconds (0.5, keep);
        instrument.play (noteOns (w.keys));
        instrument.renderSeconds (0.005, keep);
        instrument.play (offs);
        instrument.renderSeconds (0.003, keep);
        instrument.play (noteOns (w.keys));
        instrument.renderSeconds (0.5, keep);

        // Settings that change what a held key sounds, while the keys stay down.
        for (const Setting s : { Setting { "sld_db_up_b6", 0.75f }, Setting { "sld_db_lo_b1", 0.25f },
                                 Setting { "btn_TabPercussion", 1.0f }, Setting { "btn_TabPercHarm", 1.0f },
                                 Setting { "cmb_ResistorWires", 1.0f }, Setting { "btn_FoldbackOn16", 0.0f },
                                 Setting { "sld_Trim3", 0.2f }, Setting { "btn_FoldbackOn16", 1.0f } })
        {
            instrument.set (s.id, s.value);
            instrument.renderSeconds (0.1, keep);
        }
        renders.push_back (std::move (samples));
    }
    return renders;
}

int writeReference (const juce::File& folder)
{
    folder.createDirectory();
    const auto renders = referenceRenders();
    for (size_t i = 0; i < renders.size(); ++i)
        referenceFile (folder, (int) i).replaceWithData (renders[i].data(), renders[i].size() * sizeof (float));
    std::printf ("Reference renders written to %s\n", folder.getFullPathName().toRawUTF8());
    return 0;
}

juce::String describe (const ReferenceCase& c)
{
    auto text = describe (c.workload);
    if (c.blockSize != 64)
        text << ", block " << c.blockSize;
    if (c.settingAfterWarmUp != nullptr)
        text << ", " << c.settingAfterWarmUp << " after " << juce::String (c.warmUpSeconds, 0) << " s";
    return text;
}

/** How far a render may stray from its reference: summing held keys per wheel instead of
    key by key changes the rounding of the sums, nothing else. Relative to full scale (or
    to the reference's peak where that is louder): -100 dBFS, below the smallest step of
    16-bit audio (-96 dBFS). */
constexpr float referenceBound = 1.0e-5f;

double decibelsBelowFullScale (float difference)
{
    return difference > 0.0f ? 20.0 * std::log10 ((double) difference) : -std::numeric_limits<double>::infinity();
}

int compareReference (const juce::File& folder)
{
    const auto renders = referenceRenders();
    const auto list = referenceCases();
    int failures = 0, identicalCount = 0, compared = 0;

    for (size_t i = 0; i < renders.size(); ++i)
    {
        if (list[i].workload.legacyEngine)
        {
            // Its randomness is seeded from the system on every construction, by design.
            std::printf ("  %-72s not compared: the legacy engine never plays the same twice\n", describe (list[i]).toRawUTF8());
            continue;
        }

        ++compared;
        juce::MemoryBlock stored;
        if (! referenceFile (folder, (int) i).loadFileAsData (stored) || stored.getSize() != renders[i].size() * sizeof (float))
        {
            std::printf ("  %-72s no matching reference\n", describe (list[i]).toRawUTF8());
            ++failures;
            continue;
        }
        const auto* reference = static_cast<const float*> (stored.getData());
        const bool identical = std::memcmp (reference, renders[i].data(), stored.getSize()) == 0;
        float largest = 0.0f, peak = 0.0f;
        for (size_t s = 0; s < renders[i].size(); ++s)
        {
            largest = std::max (largest, std::abs (renders[i][s] - reference[s]));
            peak = std::max (peak, std::abs (reference[s]));
        }
        const bool same = largest <= referenceBound * std::max (1.0f, peak);
        failures += same ? 0 : 1;
        identicalCount += identical ? 1 : 0;
        if (identical)
            std::printf ("  %-72s identical to the bit\n", describe (list[i]).toRawUTF8());
        else
            std::printf ("  %-72s largest difference %.3g (%.1f dBFS) %s\n", describe (list[i]).toRawUTF8(), (double) largest,
                         decibelsBelowFullScale (largest), same ? "within the bound" : "  <-- beyond the bound");
    }
    std::printf ("%d of %d renders identical to the bit; the bound for the others is %.3g of full scale or of the "
                 "reference's peak where louder (%.0f dBFS).\n",
                 identicalCount, compared, (double) referenceBound, decibelsBelowFullScale (referenceBound));
    std::printf (failures == 0 ? "Output unchanged within the bound.\n" : "Output differs from the reference beyond the bound.\n");
    return failures == 0 ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    TemporaryHome home;
    juce::ScopedJuceInitialiser_GUI juce;

    double seconds = 20.0;
    juce::String writeFolder, compareFolder, only;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const juce::String option (argv[i]), value (argv[i + 1]);
        if (option == "--seconds")
            seconds = juce::jlimit (1.0, 3600.0, value.getDoubleValue());
        else if (option == "--write-reference")
            writeFolder = value;
        else if (option == "--compare-reference")
            compareFolder = value;
        else if (option == "--only")
            only = value;
    }

    if (writeFolder.isNotEmpty())
        return writeReference (juce::File::getCurrentWorkingDirectory().getChildFile (writeFolder));
    if (compareFolder.isNotEmpty())
        return compareReference (juce::File::getCurrentWorkingDirectory().getChildFile (compareFolder));

    reportMemory();
    reportSpeed (seconds, only);
    if (juce::String ("long blocks").startsWith (only))
        reportLongBlockEvents();
    return 0;
}

#include "ProcessorSupport.h"
#include "services/QvoJuceAudioPlayer.h"
#include "services/QvoNotificationSystem.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
/** A short sine in a WAV file inside the test home. */
juce::File writeTone (const juce::String& name, double seconds, double fileRate = 44100.0)
{
    auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (name);
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), fileRate, 2, 16, {}, 0));
    juce::AudioBuffer<float> tone (2, (int) (fileRate * seconds));
    for (int i = 0; i < tone.getNumSamples(); ++i)
        tone.setSample (0, i, 0.25f * std::sin (0.06f * (float) i)), tone.setSample (1, i, tone.getSample (0, i));
    writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples());
    return file;
}

void processIdle (PluginProjectAudioProcessor& p, int blocks, juce::MidiBuffer first = {})
{
    for (int b = 0; b < blocks; ++b)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        if (b == 0)
            midi = first;
        p.processBlock (buffer, midi);
    }
}
} // namespace

TEST (ProcessorMedia, MachineControlPlaysTheLoadedFile)
{
    CleanSettingsFolder clean;
    PluginProjectAudioProcessor p;
    p.prepareToPlay (44100.0, 512);
    ActionMessageCollector collector;
    p.addActionListener (&collector);

    ASSERT_TRUE (p.audioPlayer->loadFile (juce::URL (writeTone ("tone.wav", 3.0))));
    p.audioPlayer->setTransport (0);
    EXPECT_FALSE (p.audioPlayer->transport.isPlaying());

    juce::MidiBuffer play;
    const juce::uint8 mmcPlay[] = { 0xF0, 0x7F, 0x7F, 0x06, 0x02, 0xF7 };
    play.addEvent (mmcPlay, 6, 0);

    // Blocks keep running while the worker starts the transport, for a bounded while.
    const auto startedBy = juce::Time::getMillisecondCounter() + 20000;
    for (int i = 0; ! p.audioPlayer->transport.isPlaying() && juce::Time::getMillisecondCounter() < startedBy; ++i)
    {
        processIdle (p, 1, i == 0 ? play : juce::MidiBuffer());
        runMessageLoop (5);
    }
    EXPECT_TRUE (p.audioPlayer->transport.isPlaying()) << "the transport started, in 20 s";
    EXPECT_TRUE (MessagePump::until ([&] { return collector.messages.contains ("UpdateAudioPlayer"); }));

    // With machine control switched off the same message does nothing.
    p.setGlobalSetting ("AudioPlayer_MMC", "0");
    p.audioPlayer->setTransport (0);
    processIdle (p, 20, play);

    // The worker takes commands in order and reports each one: once a command sent with
    // machine control on again is reported, a play those blocks had passed on would have
    // started the transport. (Record exit: a command the player has nothing to do for.)
    collector.messages.clear();
    p.setGlobalSetting ("AudioPlayer_MMC", "1");
    juce::MidiBuffer marker;
    const juce::uint8 mmcRecordExit[] = { 0xF0, 0x7F, 0x7F, 0x06, 0x07, 0xF7 };
    marker.addEvent (mmcRecordExit, 6, 0);
    processIdle (p, 1, marker);
    ASSERT_TRUE (MessagePump::until ([&] { return collector.messages.contains ("UpdateAudioPlayer"); }));
    EXPECT_FALSE (p.audioPlayer->transport.isPlaying());
    p.removeActionListener (&collector);
}

TEST (ProcessorMedia, MachineControlStopPausesAndKeepsThePosition)
{
    CleanSettingsFolder clean;
    PluginProjectAudioProcessor p;
    p.prepareToPlay (44100.0, 512);

    ASSERT_TRUE (p.audioPlayer->loadFile (juce::URL (writeTone ("tone.wav", 10.0))));
    p.audioPlayer->setTransport (1);
    ASSERT_TRUE (p.audioPlayer->transport.isPlaying());

    // About two seconds of music played before the stop arrives. Blocks run faster than
    // real time here, so the player's read-ahead is given the time it needs to keep up.
    const auto giveUpAt = juce::Time::getMillisecondCounter() + 20000;
    while (p.audioPlayer->transport.getCurrentPosition() < 1.6 && juce::Time::getMillisecondCounter() < giveUpAt)
    {
        processIdle (p, 1);
        juce::Thread::sleep (1);
    }
    const double before = p.audioPlayer->transport.getCurrentPosition();
    ASSERT_GT (before, 1.5);

    juce::MidiBuffer stop;
    const juce::uint8 mmcStop[] = { 0xF0, 0x7F, 0x7F, 0x06, 0x01, 0xF7 };
    stop.addEvent (mmcStop, 6, 0);
    int blocksWhileStopping = 0;
    const auto stoppedBy = juce::Time::getMillisecondCounter() + 20000;
    for (int i = 0; p.audioPlayer->transport.isPlaying() && juce::Time::getMillisecondCounter() < stoppedBy; ++i)
    {
        processIdle (p, 1, i == 0 ? stop : juce::MidiBuffer());
        ++blocksWhileStopping;
        runMessageLoop (5);
    }
    ASSERT_FALSE (p.audioPlayer->transport.isPlaying()) << "the transport stopped, in 20 s";

    // Paused where it was (at most the blocks after the message), not rewound.
    const double after = p.audioPlayer->transport.getCurrentPosition();
    EXPECT_GE (after, before);
    EXPECT_LE (after, before + blocksWhileStopping * 512 / 44100.0 + 0.01);

    // Play goes on from there.
    juce::MidiBuffer play;
    const juce::uint8 mmcPlay[] = { 0xF0, 0x7F, 0x7F, 0x06, 0x02, 0xF7 };
    play.addEvent (mmcPlay, 6, 0);
    const auto playingBy = juce::Time::getMillisecondCounter() + 20000;
    for (int i = 0; ! p.audioPlayer->transport.isPlaying() && juce::Time::getMillisecondCounter() < playingBy; ++i)
    {
        processIdle (p, 1, i == 0 ? play : juce::MidiBuffer());
        runMessageLoop (5);
    }
    ASSERT_TRUE (p.audioPlayer->transport.isPlaying()) << "the transport played again, in 20 s";
    EXPECT_GE (p.audioPlayer->transport.getCurrentPosition(), before);
}

TEST (ProcessorMedia, PlaylistRoundTrip)
{
    CleanSettingsFolder clean;
    const auto playlistFile = CleanSettingsFolder::folder().getChildFile ("lastPlaylist.xml");
    const juce::File files[] = { writeTone ("a.wav", 20.0), writeTone ("b.wav", 20.0), writeTone ("c.wav", 20.0) };
    {
        PluginProjectAudioProcessor p;
        p.prepareToPlay (44100.0, 512);
        for (auto& f : files)
            p.audioPlayer->playlist.add (juce::URL (f));
        p.audioPlayer->currentIndex = 1;
        ASSERT_TRUE (p.audioPlayer->loadFile (juce::URL (files[1])));
        p.audioPlayer->seekTo (12.5);
        p.audioPlayer->setTransport (1);
        for (int i = 0; i < 50 && ! p.audioPlayer->transport.isPlaying(); ++i)
            processIdle (p, 1);
        p.audioPlayer->seekTo (12.5);
    } // saved at destruction

    auto root = juce::parseXML (playlistFile);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), juce::String ("PLAYLIST"));
    EXPECT_EQ (root->getIntAttribute ("LastIdx"), 1);
    EXPECT_NEAR (root->getDoubleAttribute ("LastTime"), 12.5, 0.05);
    EXPECT_EQ (root->getStringAttribute ("LastState"), juce::String ("1"));
    EXPECT_EQ (root->getNumChildElements(), 3);

    PluginProjectAudioProcessor restored;
    restored.prepareToPlay (44100.0, 512);
    restored.loadPlaylist();
    EXPECT_EQ (restored.audioPlayer->playlist.size(), 3);
    EXPECT_EQ (restored.audioPlayer->currentIndex, 1);
    EXPECT_NEAR ((double) restored.audioPlayer->transport.getNextReadPosition() / 44100.0, 12.5, 0.1);

    // An empty playlist writes nothing and leaves the older file in place.
    const auto before = playlistFile.loadFileAsString();
    {
        PluginProjectAudioProcessor empty;
    }
    EXPECT_EQ (playlistFile.loadFileAsString(), before);
}

TEST (ProcessorMedia, ThePlaylistKeepsThePositionInSecondsOfTheFile)
{
    // The file's rate and the output's need not agree: the player resamples, and the
    // stored time is the file's own, whatever the output ran at then or runs at now.
    struct Case
    {
        double fileRate, savedAtRate, restoredAtRate;
    };
    const Case cases[] {
        { 22050.0, 44100.0, 44100.0 },
        { 44100.0, 48000.0, 48000.0 },
        { 48000.0, 44100.0, 96000.0 },
        { 44100.0, 44100.0, 48000.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.fileRate) + " Hz file at " + juce::String (c.savedAtRate) + " Hz, back at "
                      + juce::String (c.restoredAtRate) + " Hz");
        CleanSettingsFolder clean;
        const auto playlistFile = CleanSettingsFolder::folder().getChildFile ("lastPlaylist.xml");
        const auto tone = writeTone ("rate.wav", 5.0, c.fileRate);
        {
            PluginProjectAudioProcessor p;
            p.prepareToPlay (c.savedAtRate, 512);
            p.audioPlayer->playlist.add (juce::URL (tone));
            ASSERT_TRUE (p.audioPlayer->loadFile (juce::URL (tone)));
            p.audioPlayer->setTransport (2);
            p.audioPlayer->seekTo (2.0);
        } // saved at destruction

        auto root = juce::parseXML (playlistFile);
        ASSERT_NE (root, nullptr);
        EXPECT_NEAR (root->getDoubleAttribute ("LastTime"), 2.0, 1.0e-9);
        EXPECT_EQ (root->getStringAttribute ("LastState"), juce::String ("0"));

        PluginProjectAudioProcessor restored;
        restored.prepareToPlay (c.restoredAtRate, 512);
        ASSERT_TRUE (restored.restoreSavedPlaylistIfEmpty());
        EXPECT_NEAR (restored.audioPlayer->transport.getCurrentPosition(), 2.0, 1.0e-6);
        EXPECT_FALSE (restored.audioPlayer->transport.isPlaying());
    }

    // A file written before is read as it stands: its time is taken as seconds.
    CleanSettingsFolder clean;
    ASSERT_TRUE (CleanSettingsFolder::folder().createDirectory());
    const auto tone = writeTone ("older.wav", 5.0, 22050.0);
    ASSERT_TRUE (CleanSettingsFolder::folder().getChildFile ("lastPlaylist.xml").replaceWithText (
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PLAYLIST LastIdx=\"0\" LastTime=\"3.25\" LastState=\"0\">\r\n"
        "  <Item Path=\"" + juce::URL (tone).toString (true) + "\"/>\r\n</PLAYLIST>\r\n"));
    PluginProjectAudioProcessor p;
    p.prepareToPlay (44100.0, 512);
    ASSERT_TRUE (p.restoreSavedPlaylistIfEmpty());
    EXPECT_NEAR (p.audioPlayer->transport.getCurrentPosition(), 3.25, 1.0e-6);
}

TEST (ProcessorMedia, OpeningThePlayerBringsBackTheLastPlaylistOnlyWhenEmpty)
{
    CleanSettingsFolder clean;
    const juce::File files[] = { writeTone ("a.wav", 5.0), writeTone ("b.wav", 5.0) };
    {
        PluginProjectAudioProcessor p;
        p.prepareToPlay (44100.0, 512);
        EXPECT_FALSE (p.restoreSavedPlaylistIfEmpty()) << "no playlist saved yet";
        for (auto& f : files)
            p.audioPlayer->playlist.add (juce::URL (f));
        p.audioPlayer->currentIndex = 1;
        ASSERT_TRUE (p.audioPlayer->loadFile (juce::URL (files[1])));
        p.audioPlayer->seekTo (2.0);
    } // the playlist is kept at the end of the session

    PluginProjectAudioProcessor next;
    next.prepareToPlay (44100.0, 512);
    EXPECT_TRUE (next.audioPlayer->playlist.isEmpty()) << "nothing is loaded before the player is opened";
    EXPECT_TRUE (next.restoreSavedPlaylistIfEmpty());
    ASSERT_EQ (next.audioPlayer->playlist.size(), 2);
    EXPECT_EQ (next.audioPlayer->playlist[1].getLocalFile(), files[1]);
    EXPECT_EQ (next.audioPlayer->currentIndex, 1);
    EXPECT_EQ (next.audioPlayer->currentUrl.getLocalFile(), files[1]);
    EXPECT_NEAR ((double) next.audioPlayer->transport.getNextReadPosition() / 44100.0, 2.0, 0.1);

    // A playlist the user has built since is never replaced.
    next.audioPlayer->playlist = { juce::URL (files[0]) };
    EXPECT_FALSE (next.restoreSavedPlaylistIfEmpty());
    EXPECT_EQ (next.audioPlayer->playlist.size(), 1);
}

TEST (ProcessorMedia, AnUnsafePlaylistFileRestoresNothing)
{
    CleanSettingsFolder clean;
    ASSERT_TRUE (CleanSettingsFolder::folder().createDirectory());
    const auto playlistFile = CleanSettingsFolder::folder().getChildFile ("lastPlaylist.xml");
    const auto tone = writeTone ("a.wav", 1.0);
    const auto item = "<Item Path=\"" + juce::URL (tone).toString (false) + "\"/>";

    const juce::String deep = "<PLAYLIST>" + item + juce::String::repeatedString ("<x>", 30000)
                            + juce::String::repeatedString ("</x>", 30000) + "</PLAYLIST>";
    ASSERT_TRUE (playlistFile.replaceWithText (deep));
    {
        PluginProjectAudioProcessor p;
        EXPECT_FALSE (p.restoreSavedPlaylistIfEmpty());
        EXPECT_TRUE (p.audioPlayer->playlist.isEmpty());
    }

    playlistFile.deleteFile();
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (playlistFile, true));
    PluginProjectAudioProcessor p;
    EXPECT_FALSE (p.restoreSavedPlaylistIfEmpty());
    EXPECT_TRUE (p.audioPlayer->playlist.isEmpty());
}

TEST (ProcessorMedia, NotificationsAskTheConfiguredHost)
{
    CleanSettingsFolder clean;
    PluginProjectAudioProcessor p;
    ASSERT_NE (p.notificationSystem, nullptr);
    ActionMessageCollector collector;
    p.addActionListener (&collector);
    const auto shown = [&]
    {
        int n = 0;
        for (auto& m : collector.messages)
            n += m == "ShowNotifications" ? 1 : 0;
        return n;
    };
    p.notificationSystem->onUnread (0);
    MessagePump::drain();
    EXPECT_EQ (shown(), 0) << "only a count above 0 shows them";
    p.notificationSystem->onUnread (2);
    EXPECT_TRUE (MessagePump::until ([&] { return shown() > 0; }));
    MessagePump::drain();
    EXPECT_EQ (shown(), 1);
    p.removeActionListener (&collector);
}

//==============================================================================
namespace
{
/** A stereo 32-bit float WAV whose every sample is `value`, written byte by byte so that
    nothing on the way clips or checks it. */
juce::File writeFloatWav (const juce::String& name, float value, int frames)
{
    auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (name);
    file.deleteFile();
    juce::FileOutputStream out (file);
    const int dataBytes = frames * 2 * 4;
    out.write ("RIFF", 4);
    out.writeInt (36 + dataBytes);
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (3);            // IEEE float
    out.writeShort (2);            // channels
    out.writeInt (44100);
    out.writeInt (44100 * 8);      // bytes per second
    out.writeShort (8);            // bytes per frame
    out.writeShort (32);           // bits per sample
    out.write ("data", 4);
    out.writeInt (dataBytes);
    for (int i = 0; i < frames * 2; ++i)
        out.writeFloat (value);
    return file;
}

/** What a damaged MP3 looks like: valid MPEG-1 layer III frame headers (128 kbit/s,
    44.1 kHz, 417 bytes a frame), each followed by random bytes. */
juce::File writeGarbageMp3 (const juce::String& name, int numFrames)
{
    auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (name);
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::Random random (451);
    for (int f = 0; f < numFrames; ++f)
    {
        const juce::uint8 header[] = { 0xff, 0xfb, 0x90, 0x64 };
        out.write (header, sizeof (header));
        for (int i = 0; i < 417 - 4; ++i)
            out.writeByte ((char) random.nextInt (256));
    }
    return file;
}
} // namespace

TEST (ProcessorMedia, WhatAFileDecodesToReachesTheOutputFiniteAndBounded)
{
    struct Case
    {
        const char* name;
        std::function<juce::File()> write;
        bool garbage;
        float filePeak;   // what the file adds at full volume
    };
    const Case cases[] = {
        { "huge float", [] { return writeFloatWav ("huge.wav", 3.0e38f, 88200); }, true, 0.0f },
        { "NaN", [] { return writeFloatWav ("nan.wav", std::numeric_limits<float>::quiet_NaN(), 88200); }, true, 0.0f },
        { "garbage MP3", [] { return writeGarbageMp3 ("garbage.mp3", 200); }, true, 0.0f },
        // Sound files, to show that the checks leave real audio alone, also past full scale.
        { "tone", [] { return writeTone ("tone.wav", 2.0); }, false, 0.25f },
        { "past full scale", [] { return writeFloatWav ("loud.wav", 1.25f, 88200); }, false, 1.25f },
    };

    for (const auto& c : cases)
    {
        CleanSettingsFolder clean;
        PluginProjectAudioProcessor p;
        p.prepareToPlay (44100.0, 512);
        auto& player = *p.audioPlayer;
        ASSERT_TRUE (player.loadFile (juce::URL (c.write()))) << c.name;
        ASSERT_TRUE (player.transport.isPlaying()) << c.name;

        // The organ alone stays within full scale; the file adds its own peak at its
        // volume, a file of garbage nothing.
        const float bound = 1.0f + c.filePeak * player.volume.load() + 1.0e-6f;
        float peak = 0.0f, playerLevel = 0.0f;
        bool finite = true;

        const auto giveUpAt = juce::Time::getMillisecondCounter() + 20000;
        while (player.transport.getCurrentPosition() < 1.0 && juce::Time::getMillisecondCounter() < giveUpAt)
        {
            juce::AudioBuffer<float> buffer (2, 512);
            juce::MidiBuffer midi;
            p.processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                {
                    const float s = buffer.getSample (ch, i);
                    finite = finite && std::isfinite (s);
                    peak = std::max (peak, std::abs (s));
                }
            playerLevel = std::max (playerLevel, player.levelLeft.load());
            juce::Thread::sleep (1);   // the read-ahead fills in its own time
        }

        EXPECT_GE (player.transport.getCurrentPosition(), 1.0) << c.name << ": the file played";
        EXPECT_TRUE (finite) << c.name;
        EXPECT_LE (peak, bound) << c.name;
        EXPECT_EQ (player.transport.decodesToGarbage(), c.garbage) << c.name;
        if (c.garbage)
        {
            EXPECT_EQ (playerLevel, 0.0f) << c.name << ": silenced, not played as noise";
        }
        else
        {
            EXPECT_GT (playerLevel, 0.2f) << c.name;
        }
    }
}

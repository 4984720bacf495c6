#pragma once

#include "services/CloudProtocol.h"
#include "services/ThreadedHttp.h"

#include <memory>

/** The five requests of the preset exchange, bound to one endpoint and one device
    identifier. The reading requests run on the calling thread (one-second connection
    time-out) and give the reply body or the error marker; the upload runs on its own
    ThreadedHttp whose result reaches the completion callback on the message thread.
    Every request ends by its deadline, however slowly the server answers. */
class CloudRequests
{
public:
    /** The endpoint on the given service host (the global setting "ServiceHost"). */
    explicit CloudRequests (const juce::String& serviceHost);
    CloudRequests (const juce::String& serviceHost, const juce::String& deviceId,
                   int deadlineMs = defaultDeadlineMs);

    /** The longest any one request may take, start to end. */
    static constexpr int defaultDeadlineMs = 15000;
    int getDeadlineMs() const noexcept { return deadlineMs; }

    juce::String checkService() const;
    juce::String listFiles (CloudFileType type) const;
    juce::String download (int fileId) const;
    juce::String remove (int fileId) const;

    /** Sends the file's text, encoded, with its name and description. */
    std::unique_ptr<ThreadedHttp> upload (const juce::String& userName, CloudFileType type,
                                          const juce::String& fileName, const juce::String& description,
                                          const juce::String& fileText,
                                          std::function<void (const juce::String&)> completion) const;

    const juce::String& getEndpoint() const noexcept { return endpoint; }

    /** Whether a list row was uploaded from this computer (its rows may be deleted). */
    bool isOwnFile (const CloudFileEntry& entry) const { return entry.deviceId == deviceId; }

private:
    juce::String endpoint, deviceId;
    int deadlineMs;
};

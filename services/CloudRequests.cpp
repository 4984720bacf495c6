/*
 * Binds the exchange's endpoint, device identifier and deadline once, and turns each operation
 * into a CloudProtocol address or body. The four reading calls block on fetchUrlAsString and
 * return its body or error marker unchanged. upload builds the encoded form body on the calling
 * thread and hands it to a new ThreadedHttp, which the caller then owns.
 */
#include "services/CloudRequests.h"

#include "core/ControlTable.h"
#include "services/DeviceIdentifier.h"
#include "services/FetchUrlAsString.h"

CloudRequests::CloudRequests (const juce::String& serviceHost)
    : CloudRequests (serviceHost, DeviceIdentifier::make())
{
}

// The deadline is held at 1 ms or more, so 0 or a negative value never reaches the fetch.
CloudRequests::CloudRequests (const juce::String& serviceHost, const juce::String& id, int deadline)
    : endpoint (presetExchangeUrl (serviceHost)), deviceId (id), deadlineMs (juce::jmax (1, deadline))
{
}

juce::String CloudRequests::checkService() const
{
    return fetchUrlAsString (CloudProtocol::serviceCheckUrl (endpoint, deviceId), deadlineMs);
}

juce::String CloudRequests::listFiles (CloudFileType type) const
{
    return fetchUrlAsString (CloudProtocol::fileListUrl (endpoint, type), deadlineMs);
}

juce::String CloudRequests::download (int fileId) const
{
    return fetchUrlAsString (CloudProtocol::downloadUrl (endpoint, deviceId, fileId), deadlineMs);
}

juce::String CloudRequests::remove (int fileId) const
{
    return fetchUrlAsString (CloudProtocol::deleteUrl (endpoint, deviceId, fileId), deadlineMs);
}

std::unique_ptr<ThreadedHttp> CloudRequests::upload (const juce::String& userName, CloudFileType type,
                                                     const juce::String& fileName, const juce::String& description,
                                                     const juce::String& fileText,
                                                     std::function<void (const juce::String&)> completion) const
{
    const auto body = CloudProtocol::uploadBody (deviceId, userName, type, fileName, description,
                                                 CloudProtocol::encodeFileData (fileText));
    // The completion is moved into the request; this object keeps no reference to it.
    return std::make_unique<ThreadedHttp> (endpoint, std::move (completion), body, deadlineMs);
}

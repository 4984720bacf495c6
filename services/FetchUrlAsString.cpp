#include "services/FetchUrlAsString.h"

#include "core/ControlTable.h"
#include "services/HttpBody.h"
#include "services/MissingLibraries.h"
#include "services/RequestDeadline.h"

juce::String fetchUrlAsString (const juce::String& url)
{
    return fetchUrlAsString (url, defaultFetchDeadlineMs);
}

juce::String fetchUrlAsString (const juce::String& url, int deadlineMs)
{
    constexpr int connectionTimeoutMs = 1000;

    const auto scheme = url.upToFirstOccurrenceOf ("://", false, false);
    if (! url.contains ("://") || ! (scheme.equalsIgnoreCase ("http") || scheme.equalsIgnoreCase ("https")))
        return errorMarker;

    // Without the network library there is no request to make (the caller tells why).
    if (MissingLibraries::networkRefusal().isNotEmpty())
        return errorMarker;

    // Sent exactly as given: parsing the query would turn the "+" of a Base64 parameter
    // into a blank and escape it again, so the service would see another value.
    juce::WebInputStream stream (juce::URL::createWithoutParsing (url), false);
    stream.withConnectionTimeout (connectionTimeoutMs);
    const RequestDeadline watch (stream, deadlineMs);

    if (! stream.connect (nullptr) || stream.isError() || stream.getStatusCode() != 200)
        return errorMarker;

    juce::String body;
    if (! HttpBody::readAll (stream, body) || watch.cancelledTheRequest())
        return errorMarker;

    return body;
}

#include "services/FetchUrlAsString.h"

#include "core/ControlTable.h"
#include "services/HttpBody.h"

juce::String fetchUrlAsString (const juce::String& url)
{
    constexpr int connectionTimeoutMs = 1000;

    // Sent exactly as given: parsing the query would turn the "+" of a Base64 parameter
    // into a blank and escape it again, so the service would see another value.
    int status = 0;
    auto stream = juce::URL::createWithoutParsing (url).createInputStream (
        juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
            .withConnectionTimeoutMs (connectionTimeoutMs)
            .withStatusCode (&status));

    if (stream == nullptr || status != 200)
        return errorMarker;

    juce::String body;
    if (! HttpBody::readAll (*stream, body))
        return errorMarker;

    return body;
}

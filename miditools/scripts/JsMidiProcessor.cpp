/*
 * Gives scripts an object whose methods fill the owner's table under construction. A source call
 * records a pending kind and number in the owner, `toCC` turns them into a directive and appends
 * it, and the modifier calls then edit the directive appended last. Chainable calls return this
 * object, so one chain describes one directive. `add` instead builds a directive from its
 * arguments in one call. Every method does nothing and returns undefined unless it is called on
 * this object.
 */
#include "miditools/scripts/JsMidiProcessor.h"

#include <cmath>
#include <limits>

namespace
{
    /** A script value as a 32-bit integer; out-of-range numbers saturate instead of
        overflowing, and anything that is not a finite number gives 0. */
    int toInt32 (const juce::var& v)
    {
        // For example, 1e12 gives 2147483647, -3.7 gives -3 and NaN gives 0.
        if (v.isDouble() || v.isInt64())
        {
            const double d = (double) v;

            if (! std::isfinite (d))
                return 0;

            return (int) juce::jlimit ((double) std::numeric_limits<int>::min(),
                                       (double) std::numeric_limits<int>::max(), std::trunc (d));
        }

        // Ints, booleans and other values use the var's own conversion.
        return (int) v;
    }
}

QvoMidiJSProcessor::JsMidiProcessor::JsMidiProcessor (QvoMidiJSProcessor& o) : owner (o)
{
    setMethod ("log",        [this] (const Args& a) { return log (a); });
    setMethod ("fromCC",     [this] (const Args& a) { return setPendingSource (a, MidiDirective::controlChange, 0, 127, true); });
    setMethod ("fromRPN",    [this] (const Args& a) { return setPendingSource (a, MidiDirective::parameterNumber, 0, 16383, true); });
    setMethod ("fromSYX",    [this] (const Args& a) { return setPendingSource (a, MidiDirective::sysExByte, 0, 0, false); });
    setMethod ("fromNote",   [this] (const Args& a) { return setPendingSource (a, MidiDirective::note, 0, 127, true); });
    setMethod ("toCC",       [this] (const Args& a) { return toCC (a); });
    setMethod ("fromChan",   [this] (const Args& a) { return fromChan (a); });
    setMethod ("toChan",     [this] (const Args& a) { return toChan (a); });
    setMethod ("withRange",  [this] (const Args& a) { return withRange (a); });
    setMethod ("withToggle", [this] (const Args& a) { return withToggle (a); });
    setMethod ("add",        [this] (const Args& a) { return add (a); });

    // Pitch bend and pressure have no number to choose, so the pending number is 0.
    setMethod ("fromPB", [this] (const Args& a) -> juce::var
    {
        if (! isCalledOnThis (a))
            return {};

        owner.pendingKind = MidiDirective::pitchBend;
        owner.pendingNumber = 0;
        return juce::var (this);
    });

    setMethod ("fromAft", [this] (const Args& a) -> juce::var
    {
        if (! isCalledOnThis (a))
            return {};

        owner.pendingKind = MidiDirective::channelPressure;
        owner.pendingNumber = 0;
        return juce::var (this);
    });

    setMethod ("get", [this] (const Args& a) -> juce::var
    {
        if (! isCalledOnThis (a))
            return {};

        return juce::var (owner.pendingNumber);
    });
}

bool QvoMidiJSProcessor::JsMidiProcessor::isCalledOnThis (const Args& args) const noexcept
{
    // Rejects a method taken from this object and called on another object.
    return args.thisObject.getDynamicObject() == this;
}

bool QvoMidiJSProcessor::JsMidiProcessor::append (const MidiDirective& d)
{
    auto& table = *owner.buildingTable;

    // At the table limit the directive is dropped and counted. The flag makes the following
    // modifiers skip rather than edit the previous directive.
    if (! table.hasRoom())
    {
        ++owner.refusedDirectives;
        owner.lastAppendRefused = true;
        return false;
    }

    table.directives.push_back (d);
    owner.lastAppendRefused = false;
    return true;
}

MidiDirective* QvoMidiJSProcessor::JsMidiProcessor::lastDirective() const noexcept
{
    auto& table = owner.buildingTable->directives;
    // The pointer is valid only until the next append, since `push_back` may move the vector's
    // elements.
    return table.empty() ? nullptr : &table.back();
}

juce::var QvoMidiJSProcessor::JsMidiProcessor::setPendingSource (const Args& args, int kind, int low, int high, bool clamp)
{
    if (! isCalledOnThis (args) || args.numArguments != 1)
        return {};

    const int number = toInt32 (args.arguments[0]);
    owner.pendingKind = kind;
    // `fromCC(200)` stores 127 and `fromRPN(-5)` stores 0. `fromSYX` keeps the number as given, so
    // `fromSYX(-1)` later makes `toCC` return false.
    owner.pendingNumber = clamp ? juce::jlimit (low, high, number) : number;
    return juce::var (this);
}

juce::var QvoMidiJSProcessor::JsMidiProcessor::log (const Args& args)
{
    if (! isCalledOnThis (args))
        return {};

    // Without an argument there is nothing to read: the call prints an empty line.
    const auto text = args.numArguments > 0 ? args.arguments[0].toString() : juce::String();
    owner.appendToConsole (text + "\r\n");
    return {};
}

juce::var QvoMidiJSProcessor::JsMidiProcessor::toCC (const Args& args)
{
    if (! isCalledOnThis (args) || args.numArguments != 1)
        return {};

    // With no pending source, or a negative system-exclusive position, `toCC` returns false and
    // adds nothing.
    if (owner.pendingKind == 0 || owner.pendingNumber < 0)
        return false;

    MidiDirective d;
    d.kind = owner.pendingKind;
    d.sourceNumber = owner.pendingNumber;
    d.targetController = juce::jlimit (0, 127, toInt32 (args.arguments[0]));
    // The pending kind is consumed, so a second `toCC` needs a new source call.
    owner.pendingKind = 0;

    // Over the limit nothing is added, but the chain goes on (its modifiers then change
    // nothing), so the rest of the script still runs.
    append (d);
    return juce::var (this);
}

juce::var QvoMidiJSProcessor::JsMidiProcessor::fromChan (const Args& args)
{
    // After a directive refused for the limit, its modifiers must not change the one
    // before it.
    if (isCalledOnThis (args) && owner.lastAppendRefused)
        return juce::var (this);

    auto* d = lastDirective();

    if (! isCalledOnThis (args) || args.numArguments != 1 || d == nullptr)
        return {};

    // The channel is kept to 1..16.
    d->sourceChannel = juce::jlimit (1, 16, toInt32 (args.arguments[0]));
    return juce::var (this);
}

juce::var QvoMidiJSProcessor::JsMidiProcessor::toChan (const Args& args)
{
    // After a directive refused for the limit, its modifiers must not change the one
    // before it.
    if (isCalledOnThis (args) && owner.lastAppendRefused)
        return juce::var (this);

    auto* d = lastDirective();

    if (! isCalledOnThis (args) || args.numArguments != 1 || d == nullptr)
        return {};

    d->targetChannel = juce::jlimit (1, 16, toInt32 (args.arguments[0]));
    return juce::var (this);
}

juce::var QvoMidiJSProcessor::JsMidiProcessor::withRange (const Args& args)
{
    // After a directive refused for the limit, its modifiers must not change the one
    // before it.
    if (isCalledOnThis (args) && owner.lastAppendRefused)
        return juce::var (this);

    auto* d = lastDirective();

    if (! isCalledOnThis (args) || args.numArguments != 2 || d == nullptr)
        return {};

    // Each bound is clamped to 0..127 on its own, and their order is kept as given.
    d->minimum = juce::jlimit (0, 127, toInt32 (args.arguments[0]));
    d->maximum = juce::jlimit (0, 127, toInt32 (args.arguments[1]));
    return juce::var (this);
}

juce::var QvoMidiJSProcessor::JsMidiProcessor::withToggle (const Args& args)
{
    // After a directive refused for the limit, its modifiers must not change the one
    // before it.
    if (isCalledOnThis (args) && owner.lastAppendRefused)
        return juce::var (this);

    auto* d = lastDirective();

    if (! isCalledOnThis (args) || args.numArguments != 1 || d == nullptr)
        return {};

    // The mode is stored unclamped.
    d->toggleMode = toInt32 (args.arguments[0]);
    return juce::var (this);
}

juce::var QvoMidiJSProcessor::JsMidiProcessor::add (const Args& args)
{
    // Takes three to five arguments: kind word, source number, target controller, then optional
    // source and target channels.
    if (! isCalledOnThis (args) || args.numArguments < 3 || args.numArguments > 5)
        return {};

    MidiDirective d;
    d.kind = MidiDirective::kindFromWord (args.arguments[0].toString().toRawUTF8());
    d.sourceNumber = toInt32 (args.arguments[1]);
    d.targetController = toInt32 (args.arguments[2]);
    // A missing channel stays 0, which matches any source channel and lets `emit` choose the
    // target channel.
    d.sourceChannel = args.numArguments > 3 ? toInt32 (args.arguments[3]) : 0;
    d.targetChannel = args.numArguments > 4 ? toInt32 (args.arguments[4]) : 0;
    // Clears any pending source so that a later `toCC` cannot reuse it.
    owner.pendingKind = 0;
    append (d);
    // Returns undefined, so `add` does not chain.
    return {};
}

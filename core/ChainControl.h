/*
 * Enumerates the targets that rows of the control table point at; a row's ChainControl, not its
 * position or ID, picks what the chain does with a change, so the rows and the enumerators can be
 * kept in any order.
 */
#pragma once

/** What the signal chain does with a control-table row: each row names its target, so
    that a parameter change on the audio thread compares no text. */
enum class ChainControl
{
    /* The default target of a row; in the control table only the Rotary FX brake switch row
       carries it. */
    none,
    upperPreset, lowerPreset,
    /* One enumerator per drawbar bank rather than per drawbar: nine table rows share each of
       these, told apart by the row's number 0..8. */
    upperDrawbarA, upperDrawbarB, lowerDrawbarA, lowerDrawbarB, pedalDrawbar16, pedalDrawbar8, drawbarTrim,
    volume, bass, middle, middleFrequency, treble, tabVolume, preampBass, preampTreble,
    keyClick, vibratoUpper, vibratoLower, vibratoChorus, percussion, percussionVolume, percussionDecay,
    percussionHarmonic, swell, generator, generatorShape, resistorWires, leakage, crosstalk, crosstalkShape,
    complexWheels, foldback16, pedalsToLower, bassDecay, percLevel, percDropOut, percSoftLevel, percNormLevel,
    percFastDecay, percSlowDecay, paradiseMod, vibratoDepth, vibratoMix, keyClickLength, keyClickColor,
    keyClickRelease, keyClickBounce,
    split, splitNote, upperOctave, lowerOctave,
    drive, reverbLevel, ringModRate, ringModDepth, delayLevel, delayTime, delayFeedback, delayStereo,
    springLevel, springTimbre, springDecay, springDamp,
    rotarySwitch, hornSlow, hornFast, bassSlow, bassFast, hornUp, hornDown, bassUp, bassDown, rotaryBalance,
    rotaryAmbience, rotaryCabinet, micAngle, micDistance, hornEq, midReflect, doppler, dryLeak, bassPort,
    tubeFeedback, stopPosition, rotaryNoises, memphis, frontStop,
    limiterInput, limiterOutput, limiterAttack, limiterRelease, limiterRatio,
    reverbDecay, reverbDamp, reverbDiffusion, reverbPreDelay, reverbRoomSize, reverbHighShelf, reverbLowShelf,
    ringModOnOff, rotaryOnOff, limiterOnOff, organVersion, ampSelection
};

#pragma once

// For the small per-sample steps the voice calls from its oversampled loop: the compiler's own
// judgement leaves some of them as calls, which costs more than their bodies.
#if defined(__GNUC__)
 #define VORRELS_HOT_INLINE inline __attribute__ ((always_inline))
#else
 #define VORRELS_HOT_INLINE inline
#endif

// For a rarely taken or separately tuned path kept out of its caller, whose own code it would crowd.
#if defined(__GNUC__)
 #define VORRELS_OUT_OF_LINE __attribute__ ((noinline))
#else
 #define VORRELS_OUT_OF_LINE
#endif

#pragma once

#include "KRVComm.h"
#include "ScreenPage.h"

namespace krv {

// Gives a screen without a server the values its expressions have on their own: registers
// the live texts, the conditions of the alternates and the level fills with comm (which has
// no subscription, so every tag reads as nil) in the order a screen's load does, then runs
// one refresh: live texts, active alternates and level-fill values.
void EvaluateConstants(TScreenPage& page, TKRVComm& comm);

}  // namespace krv

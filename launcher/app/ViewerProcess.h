#pragma once

#include <QString>

#include "RowRules.h"

namespace krv {

// The viewer program: beside the launcher's own executable first, then on PATH. Empty when
// neither has one.
QString FindViewerProgram(const QString& launcherDir);

// Starts one viewer detached, with the launcher's environment and current folder; the
// password goes in KRV_PASS only (a KRV_PASS of the launcher's own is not passed on). False
// when the process could not be started; `error` then says why.
bool StartViewer(const QString& program, const TViewerLaunch& launch, QString& error);

}  // namespace krv

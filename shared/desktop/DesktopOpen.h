#pragma once

#include <QString>
#include <functional>

class QObject;

namespace krv {

// Hands a file to the desktop's program for its type (xdg-open), without waiting for it.
// `failed` gets the reason, later, when it turns out that nothing opened it: no xdg-open
// and no other launcher, or xdg-open found no program for files of this kind (`kind`,
// e.g. "PDF files") or that program could not open it. The check lives as long as
// `owner`; a program still open when `owner` goes keeps running.
void OpenWithDesktop(const QString& path, const QString& kind, QObject* owner,
                     std::function<void(const QString& why)> failed);

}  // namespace krv

// Ordering the port list for the operator and the search.
#pragma once

#include "func/func.h"

#include <QStringList>

namespace wire {

// COM names: only names beginning with "COM" (case-sensitive), in the order found, then sorted
// by their number with an exchange sort (names without a number, -1, come first; equal numbers
// keep their order). Device paths: sorted by their trailing number, then by name.
QStringList orderPortNames(const QStringList &reported, PortNaming naming);

} // namespace wire

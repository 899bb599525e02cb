#pragma once
// The filters of the program's file dialogs. The forms write a filter as the
// Windows dialogs took it, "Name|*.a;*.b|Name2|*.c" (a name may show its
// patterns already: "Icons (*.ico)|*.ico"), or as the toolkit writes one,
// "Name (*.a *.b);;Name2 (*.c)". The toolkit's dialog reads only the latter,
// and only patterns in the last brackets of an entry, separated by spaces: an
// entry without them lists the files named like the entry itself, so a
// Windows filter handed over as it stands lists nothing the user looks for.
#include <QString>

// filter as the toolkit's dialog takes it, "Name (*.a *.b);;Name2 (*.c)", with
// the entries in their order and each pattern shown once. A name's own
// bracketed patterns stand in where the bar gives none; an entry that names no
// pattern at all lists every file ("Name (*)"). "" stays "" (every file).
QString DialogNameFilters(const QString& filter);

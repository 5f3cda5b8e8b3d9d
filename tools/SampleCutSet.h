#pragma once
// A project's save that a crash cut, as the station describes a set it cannot make whole: for the
// screenshots of its messages and the tests of their texts.

#include "platform/FileSet.h"

#include <QString>

// The cut save of the project abc_740e7 in Folder (which ends with a slash), refused for Why: its
// three files, their temporaries, a kept copy of the old machine file, and the record.
inline MUnrepairedSet SampleCutSet(MUnrepairedSet::TWhy Why, const QString& Folder) {
    MUnrepairedSet set;
    set.Why = Why;
    set.Record = Folder + QStringLiteral(".abc_740e7.LST.3fa9c01d.set");
    for (const char* ext : {".LST", ".BMP", ".JXW"}) {
        set.Files << Folder + QStringLiteral("abc_740e7") + QLatin1String(ext);
        set.NewBytes << Folder + QStringLiteral(".abc_740e7") + QLatin1String(ext) +
                            QStringLiteral(".3fa9c01d.tmp");
    }
    set.OldBytes << Folder + QStringLiteral(".abc_740e7.LST.3fa9c01d.old");
    set.File = set.Files[1];
    set.System = QStringLiteral("Read-only file system");
    return set;
}

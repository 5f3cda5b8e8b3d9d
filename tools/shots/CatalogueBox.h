#pragma once
// The numbered message box of the station's catalogue, prepared with a message and its arguments, as
// the scenes of messages show it.

#include "platform/AppFolder.h"
#include "ui/Umessage.h"

#include <memory>

namespace shots {
inline std::unique_ptr<TMessageBox> CatalogueBox(int Code, int SubCode, const QString& Args, int Buttons) {
    auto box = std::make_unique<TMessageBox>(AppFile(QStringLiteral("Dta\\sysmsg.dta")));
    box->PrepareMessage(Code, SubCode, Args, Buttons);
    return box;
}
} // namespace shots

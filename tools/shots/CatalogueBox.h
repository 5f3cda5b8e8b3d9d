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

// The same for a message whose arguments the station puts together while the box is the shared one (a
// reason's line, a line of a list naming a file and what is said of it): Args makes them then.
template <typename F>
std::unique_ptr<TMessageBox> CatalogueBoxOf(int Code, int SubCode, F Args, int Buttons) {
    auto box = std::make_unique<TMessageBox>(AppFile(QStringLiteral("Dta\\sysmsg.dta")));
    MMessageService* shown = MessageBox;
    MessageBox = box.get();
    const QString args = Args();
    MessageBox = shown;
    box->PrepareMessage(Code, SubCode, args, Buttons);
    return box;
}
} // namespace shots

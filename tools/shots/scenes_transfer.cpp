// The telephone transfer window, idle and busy while sending, the dialing window at its stop frame,
// and a message after a reception.

#include "tools/shots/Shots.h"

#include "app/transfer/UDialing.h"
#include "app/transfer/UFormTelCalls.h"
#include "editors/NumEdit_m.h"
#include "platform/AppFolder.h"
#include "transfer/TransferProtocol.h"
#include "ui/Umessage.h"
#include "ui/combobox_m.h"

namespace {

// A transfer window with one line, named as a USB modem appears, and a number typed.
std::unique_ptr<TFormTransfer> TransferWindow(shots::Context& ctx) {
    auto w = std::make_unique<TFormTransfer>(nullptr, TLineSource{false, false, {ctx.TempFolder + "/modem"}});
    w->SelectedLine->setItemText(0, QStringLiteral("/dev/ttyUSB0"));
    w->PhoneNumber->setText(QStringLiteral("0096311445566"));
    return w;
}

} // namespace

KDS_SHOT_SCENE("transfer", "The telephone transfer window, idle, with a line selected and a number typed") {
    return TransferWindow(ctx);
}

KDS_SHOT_SCENE("transfer-busy", "The telephone transfer window busy while it sends a project: only Stop is "
                                "enabled and the wait panel lies over the line and number") {
    auto w = TransferWindow(ctx);
    w->EnableControls(false);
    return w;
}

KDS_SHOT_SCENE("dialing", "The dialing window at its stop frame, with the line's name") {
    auto d = std::make_unique<TformDialing>();
    d->SetModemName(QStringLiteral("/dev/ttyUSB0"));
    return d;
}

KDS_SHOT_SCENE(
    "transfer-kept-shortened",
    "The message after a reception whose project name, sent in Arabic one byte a letter, is too long "
    "for its files to be sent on from here: the name sent and the shorter name it was kept under") {
    auto box = std::make_unique<TMessageBox>(AppFile(QStringLiteral("Dta\\sysmsg.dta")));
    const QString letters = QString(30, QChar(0x0639));
    box->PrepareMessage(
        TransferText::Code, TransferText::KeptShortened,
        letters + letters + letters + QStringLiteral("_740e7;") + letters + QStringLiteral("_740e7"), mbOK);
    return box;
}

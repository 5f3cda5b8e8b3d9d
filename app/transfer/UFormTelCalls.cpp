/*
 * The telephone transfer window's code: it builds the controls, wires the phone line's events and
 * the buttons, and runs one send or reception at a time. SendTo reads the chosen project and then
 * PrepareLine sets the line up for dialing before MakeCall dials; ReceiveCall only prepares and
 * opens the line. The line's connection event then runs SendFiles or ReceiveFiles once per
 * prepared call, gated by TransferStarted. The disconnect, drop and close events return the window
 * to idle through EnableControls, and FIdle keeps it from being closed or escaped while busy.
 */
#include "app/transfer/UFormTelCalls.h"

#include "app/files/UProjectFiles.h"
#include "app/transfer/UDialing.h"
#include "editors/FormParts.h"
#include "editors/NumEdit_m.h"
#include "model/Ucommon.h"
#include "platform/AppFolder.h"
#include "platform/Errors.h"
#include "ui/UApplication.h"
#include "ui/button_m.h"
#include "ui/combobox_m.h"
#include "ui/label_m.h"
#include "ui/panel_m.h"

#include <QCloseEvent>
#include <QKeyEvent>

namespace {

// Names the control and sets its bounds, returning it so creation and placement fit in one
// expression.
template <class T>
T* Placed(T* Control, const char* Name, QRect Bounds) {
    Control->setObjectName(QLatin1String(Name));
    Control->SetBounds(Bounds.x(), Bounds.y(), Bounds.width(), Bounds.height());
    return Control;
}

// Both captions go to the panel's caption object; the English one is also set as the panel's
// current caption.
MPanel* MakePanel(QObject* Owner, QWidget* Parent, const char* Name, QRect Bounds, const char* Arabic,
                  const char* English) {
    auto* p = Placed(new MPanel(Owner, Parent), Name, Bounds);
    p->M_Caption()->SetCaptions({QString::fromUtf8(Arabic), QString::fromUtf8(English)});
    p->SetCaption(QString::fromUtf8(English));
    return p;
}

} // namespace

TFormTransfer::TFormTransfer(QWidget* Parent, const TLineSource& Source) : MModalForm(Parent) {
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    PrepareForm(*this, 297, 151, QStringLiteral("النقل الهاتفي"), QStringLiteral("Telephone Transfer"));
    SetStartAtFirstField(true);
    setObjectName(QStringLiteral("FormTransfer"));

    pnlMain = MakePanel(this, this, "pnlMain", QRect(8, 8, 281, 97), "", "");
    Label1 = MakeLabel(this, pnlMain, QRect(10, 14, 84, 16), "الخط المختار:", "Selected Line:");
    Label1->setObjectName(QStringLiteral("Label1"));
    SelectedLine = Placed(new MComboBox(this, pnlMain), "SelectedLine", QRect(98, 10, 173, 21));
    // A device path reads from the left in either language.
    SelectedLine->M_Arabic = false;
    SelectedLine->SetArabic(false);
    PhoneNumber = Placed(new MNumEdit(this, pnlMain), "PhoneNumber", QRect(98, 38, 173, 21));
    PhoneNumber->SetNumOfDigit(20);
    PhoneNumber->SetSigned(false);
    PhoneNumber->SetArabic(false);
    PhoneNumber->setText(QStringLiteral("0"));
    BtnSendProject = MakeButton(this, QRect(30, 66, 100, 25), "إرسال إلى", "SendTo");
    BtnSendProject->setParent(pnlMain);
    BtnSendProject->setObjectName(QStringLiteral("BtnSendProject"));
    BtnReceiveCall = MakeButton(this, QRect(151, 66, 100, 25), "استقبال مكالمة", "ReceiveCall");
    BtnReceiveCall->setParent(pnlMain);
    BtnReceiveCall->setObjectName(QStringLiteral("BtnReceiveCall"));
    pnlWait = MakePanel(this, this, "pnlWait", QRect(78, 36, 141, 41), "يرجى الانتظار", "please Wait");
    // The wait panel hides what lies under it.
    QPalette face = pnlWait->palette();
    face.setBrush(QPalette::Window, palette().brush(QPalette::Button));
    pnlWait->setPalette(face);
    pnlWait->setAutoFillBackground(true);
    pnlWait->hide();
    btnStop = MakeButton(this, QRect(60, 116, 80, 25), "إيقاف", "Stop");
    btnStop->setObjectName(QStringLiteral("btnStop"));
    btnStop->setEnabled(false);
    btnClose = MakeButton(this, QRect(157, 116, 80, 25), "إغلاق", "Close");
    btnClose->setObjectName(QStringLiteral("btnClose"));

    OpenDialog1.Filter = QStringLiteral("Universal File (*.lst *.LST)|*.lst");
    OpenDialog1.Options = ofHideReadOnly | ofFileMustExist;
    ReceiveFolder = AppFolder();

    // The line and, through its factory, the one dialing window of the program.
    TPhoneLine::SetDialingFactory(&TformDialing::Ensure);
    PhoneLine1 = new TPhoneLine(this, Source);
    PhoneLine1->WaitForCall = true;
    PhoneLine1->DeviceDirectAccess = false;
    // ReceiveFiles waits Timeout * 1000 ms for the sender to hang up, so 20 gives 20000 ms.
    PhoneLine1->Timeout = 20;
    PhoneLine1->OnConnection = Guarded([this](TPhoneLine*) { PhoneLine1Connection(); });
    // Closing errors are swallowed, so the window always returns to idle after a disconnect.
    PhoneLine1->OnDisconnect = Guarded([this](TPhoneLine* Line) {
        try {
            Line->CloseLine();
        } catch (const std::exception&) {
        }
        EnableControls(true);
    });
    PhoneLine1->OnDropCall = PhoneLine1->OnUnexpectedClose = PhoneLine1->OnClose =
        Guarded([this](TPhoneLine*) { EnableControls(true); });

    connect(BtnSendProject, &QPushButton::clicked, this, Guarded([this] { BtnSendProjectClick(); }));
    connect(BtnReceiveCall, &QPushButton::clicked, this, Guarded([this] { BtnReceiveCallClick(); }));
    connect(btnStop, &QPushButton::clicked, this, Guarded([this] { btnStopClick(); }));
    connect(btnClose, &QPushButton::clicked, this, Guarded([this] { btnCloseClick(); }));

    // FormCreate: the lines, the first one selected.
    QStringList lines;
    PhoneLine1->FillLineList(lines);
    SelectedLine->addItems(lines);
    // With no lines the index is -1, which PrepareLine refuses.
    SelectedLine->setCurrentIndex(lines.isEmpty() ? -1 : 0);
    FinishLoading();
}

TFormTransfer::~TFormTransfer() {
    // The line goes first: its hang-up may still raise events.
    PhoneLine1->OnConnection = PhoneLine1->OnDisconnect = PhoneLine1->OnDropCall = nullptr;
    PhoneLine1->OnUnexpectedClose = PhoneLine1->OnClose = nullptr;
    delete PhoneLine1;
}

// FIdle records the state for closeEvent and keyPressEvent. While busy, every input is disabled
// and the wait panel is raised above them; Stop is the only button enabled.
void TFormTransfer::EnableControls(bool Idle) {
    FIdle = Idle;
    for (QWidget* w : {static_cast<QWidget*>(pnlMain), static_cast<QWidget*>(btnClose),
                       static_cast<QWidget*>(BtnSendProject), static_cast<QWidget*>(BtnReceiveCall),
                       static_cast<QWidget*>(PhoneNumber), static_cast<QWidget*>(SelectedLine)})
        w->setEnabled(Idle);
    pnlWait->setVisible(!Idle);
    if (!Idle)
        pnlWait->raise();
    btnStop->setEnabled(!Idle);
}

// For a send, the number comes from the edit; for a reception, the number is empty and the line
// waits for a call. Example: with entry 2 selected and the line keeping device 0, 0 != 2 returns
// false. The line is closed before it is reopened so it starts afresh with the new settings.
// TransferStarted is reset so the next connection is taken up.
bool TFormTransfer::PrepareLine(bool Send) {
    const int device = SelectedLine->currentIndex();
    PhoneLine1->SetDevIdToInitialize(device);
    // A refused line leaves the one selected before; the station never uses that one instead.
    if (device < 0 || PhoneLine1->DevIdToInitialize() != device)
        return false;
    PhoneLine1->PhoneNumber = Send ? PhoneNumber->text() : QString();
    PhoneLine1->WaitForCall = !Send;
    PhoneLine1->DeviceDirectAccess = false;
    PhoneLine1->DirectAccessLogFile.clear();
    TransferStarted = false;
    Sending = Send;
    PhoneLine1->CloseLine();
    EnableControls(false);
    PhoneLine1->OpenLine();
    return true;
}

void TFormTransfer::BtnSendProjectClick() {
    // The dialog works on a copy, so a cancelled or empty choice leaves OpenDialog1 unchanged.
    TFileDialogSettings settings = OpenDialog1;
    if (!MakeFileDialog()->Execute(dkOpen, settings, this) || settings.FileName.isEmpty())
        return;
    OpenDialog1.FileName = settings.FileName;
    // The window is busy from before the read, and any failure to read, prepare or dial returns it
    // to idle.
    EnableControls(false);
    try {
        // The project is read once, before the call.
        FOutgoing = ReadOutgoingProject(settings.FileName);
        if (!PrepareLine(true)) {
            EnableControls(true);
            return;
        }
        if (!PhoneLine1->MakeCall())
            EnableControls(true);
    } catch (const std::exception& e) {
        EnableControls(true);
        TPhoneLine::ShowError(e);
    }
}

void TFormTransfer::BtnReceiveCallClick() {
    // After the line opens, the connection event does the rest; a refused line or an error
    // restores idle at once.
    EnableControls(false);
    try {
        if (!PrepareLine(false))
            EnableControls(true);
    } catch (const std::exception& e) {
        EnableControls(true);
        TPhoneLine::ShowError(e);
    }
}

void TFormTransfer::PhoneLine1Connection() {
    // TransferStarted starts true, so a connection before any prepared call is ignored. It is set
    // before the transfer, so repeated connection events during a call start nothing new.
    if (TransferStarted)
        return;
    TransferStarted = true;
    try {
        if (Sending)
            SendFiles();
        else
            ReceiveFiles();
    } catch (const std::exception& e) {
        // A failed transfer drops the call and restores idle before the error is shown.
        btnStopClick();
        TPhoneLine::ShowError(e);
    }
}

void TFormTransfer::SendFiles() {
    SendProject(*PhoneLine1, FOutgoing);
    // The read project is released once sent, and the call is hung up after the last block.
    FOutgoing = TOutgoingProject();
    PhoneLine1->DropCall();
}

void TFormTransfer::ReceiveFiles() {
    const TReceivedProject got =
        ReceiveProject(*PhoneLine1, ReceiveFolder, {[](const QString& Lst) { OpenProjectFiles(Lst); }});
    // Only the received list file's path is recorded, and only when one arrived.
    if (!got.Paths[slotLst].isEmpty())
        ReceivedFiles.append(got.Paths[slotLst]);
    // The sender hangs up after the last answer; one that does not is hung up on.
    PhoneLine1->WaitForHangUp(PhoneLine1->Timeout * 1000);
    if (PhoneLine1->Connected())
        PhoneLine1->DropCall();
    // The message appears only when the project was kept under a different, non-empty name and a
    // message service exists. Shortened picks the text, and the two names are joined with ';'.
    if (got.KeptName != got.SentName && !got.KeptName.isEmpty() && MessageBox)
        MessageBox->ShowCodeMessage(
            TransferText::Code, got.Shortened ? TransferText::KeptShortened : TransferText::KeptAs,
            CatalogueArg(got.SentName) + QLatin1Char(';') + CatalogueArg(got.KeptName), mbOK);
}

void TFormTransfer::btnStopClick() {
    try {
        // Drop errors are ignored so that idle is always restored.
        PhoneLine1->DropCall();
    } catch (const std::exception&) {
    }
    EnableControls(true);
}

void TFormTransfer::btnCloseClick() {
    try {
        PhoneLine1->CloseLine();
    } catch (const std::exception&) {
    }
    // close() then passes through closeEvent, which closes the line again; this is harmless since
    // Close is only enabled while idle.
    SetModalResult(mrOk);
    close();
}

void TFormTransfer::closeEvent(QCloseEvent* Event) {
    // While a call is in progress the window refuses to close, so the line is never left
    // mid-transfer.
    if (!FIdle) {
        Event->ignore();
        return;
    }
    try {
        PhoneLine1->CloseLine();
    } catch (const std::exception&) {
    }
    MModalForm::closeEvent(Event);
}

void TFormTransfer::keyPressEvent(QKeyEvent* Event) {
    // Escape is swallowed while busy so it cannot dismiss the modal form.
    if (!FIdle && Event->key() == Qt::Key_Escape) {
        Event->accept();
        return;
    }
    MModalForm::keyPressEvent(Event);
}

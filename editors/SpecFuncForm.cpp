/*
 * Holds the Special Functions dialog, its input checks and its request builder, plus the small
 * Go-to dialog. The dialog has four tabs (copy, move, delete, new items). On each show FormShow
 * fills the tab of the stored request FParams. On OK, Input reads only the current tab,
 * CheckSpecialFunc refuses bad ranges with a message code, and SpecialFuncRequest turns what
 * passes into the new FParams. The tab index doubles as the page value, so the sfCopy..sfNewItems
 * constants are compared against the order in which the tabs are added.
 */
#include "editors/SpecFuncForm.h"

#include "editors/FormParts.h"
#include "editors/NumEdit_m.h"
#include "model/Ucommon.h"
#include "ui/UApplication.h"
#include "ui/ULPackDM.h"
#include "ui/button_m.h"
#include "ui/checkbox_m.h"
#include "ui/label_m.h"

#include <QTabWidget>

#include <algorithm>
#include <cstdlib>

// ---- The checks.

TSpecFuncCheck CheckSpecialFunc(const TSpecFuncInput& Input, int LargestNumber, int MaxItemNumber) {
    // Widening to 64 bits keeps in + span and LargestNumber + span + 1 from overflowing int near
    // the top of the range.
    const std::int64_t from = Input.From, to = Input.To, in = Input.In, max = MaxItemNumber;
    // A 0 (which ShowValue shows as an empty edit) is refused on every page before any page rule;
    // these codes pass WithMax false, so the message carries no maximum.
    if (from == 0)
        return {1031, false};
    if (to == 0)
        return {1032, false};
    switch (Input.Page) {
    case sfCopy:
    case sfMove: {
        if (in == 0)
            return {1033, false};
        // WithMax true makes ShowCheck append MaxItemNumber to the message.
        if (from > max)
            return {1034, true};
        if (to > max)
            return {1035, true};
        if (in > max)
            return {1036, true};
        // The range put in from In ends at In + span; with Shift, the entries from In on move by the
        // range's length, span + 1.
        const std::int64_t span = std::llabs(to - from);
        // For example, From 10, To 4, In 95 and max 100 give span 6, and 95 + 6 = 101 > 100, so
        // the result is 1037; the span is the same whichever of From and To is larger.
        if (in + span > max)
            return {1037, true};
        // The shift only counts when In is at or below LargestNumber, so that entries stand to be
        // pushed; with LargestNumber 98, span 2 and max 100, 98 + 2 + 1 = 101 refuses with 1038.
        if (Input.Shift && in <= LargestNumber && std::int64_t(LargestNumber) + span + 1 > max)
            return {1038, true};
        return {};
    }
    // New items checks only the range bounds; delete, like any other page, passes once From and To
    // are non-zero.
    case sfNewItems:
        if (from > max)
            return {1034, true};
        if (to > max)
            return {1035, true};
        return {};
    default:
        return {};
    }
}

TSpecialFuncParams SpecialFuncRequest(const TSpecFuncInput& Input) {
    TSpecialFuncParams p;
    // The clamp keeps Operation on one of the four tabs even for an odd page value.
    p.Operation = std::uint8_t(std::clamp(Input.Page, 0, 3));
    // The range is ordered here, so From 10, To 4 becomes 4..10; the checks accept either order.
    p.From = std::min(Input.From, Input.To);
    p.To = std::max(Input.From, Input.To);
    switch (Input.Page) {
    case sfCopy:
    case sfMove:
        // Only copy and move carry a destination and options; the other pages leave these fields
        // at TSpecialFuncParams' defaults.
        p.In = Input.In;
        p.ByY = Input.ByY;
        p.MoveDestination = Input.Shift;
        p.DeleteGaps = Input.DeleteGaps;
        p.Mirror = Input.Mirror;
        break;
    case sfDelete:
        p.ClearItems = Input.ClearOnly;
        break;
    case sfNewItems:
        p.MoveDestination = Input.Shift;
        break;
    default:
        break;
    }
    return p;
}

namespace {

// Shows a check's message; the dialog stays open.
void ShowCheck(const TSpecFuncCheck& Check, int MaxItemNumber) {
    // With no MessageBox nothing is shown, but OkBtnClick still returns and the dialog stays open.
    if (MessageBox)
        MessageBox->ShowCodeMessage(11, Check.SubCode,
                                    Check.WithMax ? QString::number(MaxItemNumber) : QString(), mbOK);
}

// An edit shows a value of the request, empty for 0.
void ShowValue(MNumEdit* Edit, int Value) {
    // A 0 is shown as an empty edit, so an unset field of a stored request opens blank.
    if (Value != 0)
        Edit->SetValue(Value);
    else
        Edit->setText(QString());
}

} // namespace

// ---- The Special Functions dialog.

TSpecialFuncForm::TSpecialFuncForm(QWidget* Parent) : MModalForm(Parent) {
    PrepareForm(*this, 330, 250, QStringLiteral("وظائف خاصة"), QStringLiteral("Special Functions"));
    SetStartAtFirstField(true);
    setObjectName(QStringLiteral("SpecialFuncForm"));

    SpecFuncPage = new QTabWidget(this);
    SpecFuncPage->setObjectName(QStringLiteral("SpecFuncPage"));
    SpecFuncPage->setGeometry(8, 8, 314, 198);
    CopySheet = new QWidget;
    MoveSheet = new QWidget;
    DeleteSheet = new QWidget;
    NewItemsSheet = new QWidget;
    SpecFuncPage->addTab(CopySheet, QString());
    SpecFuncPage->addTab(MoveSheet, QString());
    SpecFuncPage->addTab(DeleteSheet, QString());
    SpecFuncPage->addTab(NewItemsSheet, QString());

    // The tabs take their captions from these labels, which are not shown.
    CopyLbl = MakeLabel(this, this, QRect(0, 0, 60, 16), "نسخ", "Copy");
    MoveLbl = MakeLabel(this, this, QRect(0, 0, 60, 16), "نقل", "Move");
    DeleteLbl = MakeLabel(this, this, QRect(0, 0, 60, 16), "حذف", "Delete");
    NewItemsLbl = MakeLabel(this, this, QRect(0, 0, 60, 16), "عناصر جديدة", "New items");
    for (MLabel* l : {CopyLbl, MoveLbl, DeleteLbl, NewItemsLbl})
        l->hide();

    // From and To on every page; Put in, the pattern line and the three options on copy and move.
    auto range = [this](QWidget* Page, MNumEdit*& From, MNumEdit*& To) {
        // From and To sit at the same place on every page.
        From = MakeEdit(this, Page, QRect(70, 13, 60, 21), false);
        MakeEditLabel(this, Page, 12, 54, From, "من", "From");
        To = MakeEdit(this, Page, QRect(190, 13, 60, 21), false);
        MakeEditLabel(this, Page, 150, 36, To, "إلى", "To");
    };
    auto copyMove = [this, range](QWidget* Page, MNumEdit*& From, MNumEdit*& To, MNumEdit*& In,
                                  MNumEdit*& ByY, MLabel*& YLbl, MCheckBox*& Insert, MCheckBox*& Gaps,
                                  MCheckBox*& Inverted) {
        range(Page, From, To);
        In = MakeEdit(this, Page, QRect(70, 43, 60, 21), false);
        MakeEditLabel(this, Page, 12, 54, In, "ضع في", "Put in");
        ByY = MakeEdit(this, Page, QRect(190, 73, 60, 21), true);
        YLbl = MakeEditLabel(this, Page, 12, 150, ByY, "تغيير سطر النقشة بمقدار ", "Change Pattern line by ");
        Insert = MakeCheck(this, Page, QRect(12, 102, 286, 18), "مع إزاحة العناصر في الهدف",
                           "With moving destenation items");
        Gaps = MakeCheck(this, Page, QRect(12, 124, 286, 18), "حذف الفجوات", "Delete Gaps");
        Inverted = MakeCheck(this, Page, QRect(12, 146, 286, 18), "مع العكس", "With mirror");
    };
    copyMove(CopySheet, CopyFrom, CopyTo, CopyIN, CopyByY, CopyYLbl, CopyInsertChk, CopyDeleteGapChk,
             CopyInvertedChk);
    copyMove(MoveSheet, MoveFrom, MoveTo, MoveIn, MoveByY, MoveYLbl, MoveInsertChk, MoveDeleteGapChk,
             MoveInvertedChk);
    // Delete and new items get only the range and one check box.
    range(DeleteSheet, DeleteFrom, DeleteTo);
    DeleteClearChk = MakeCheck(this, DeleteSheet, QRect(12, 50, 286, 18), "مسح العناصر دون إزالتها",
                               "Clear items without removing");
    range(NewItemsSheet, NewFrom, NewTo);
    NewInsertChk = MakeCheck(this, NewItemsSheet, QRect(12, 50, 286, 18), "مع إزاحة العناصر في الهدف",
                             "With moving destenation items");

    OkBtn = MakeButton(this, QRect(166, 216, 75, 25), "موافق", "OK");
    CancelBtn = MakeButton(this, QRect(247, 216, 75, 25), "إلغاء", "Cancel");
    connect(OkBtn, &QPushButton::clicked, this, Guarded([this] { OkBtnClick(); }));
    SetDefaultButton(OkBtn);
    connect(CancelBtn, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });

    // The pattern line and mirror controls start hidden; a caller shows them with
    // SetLineOptions(true).
    SetLineOptions(false);
    FinishLoading();
    // The tab texts are copied from the hidden labels, so they have to be copied again after a
    // language change.
    OnAfterLanguageChange = [this](MForm*, int) { TakeTabCaptions(); };
    TakeTabCaptions();
}

TSpecialFuncForm::~TSpecialFuncForm() = default;

void TSpecialFuncForm::SetLineOptions(bool Show) {
    FLineOptions = Show;
    // Only the pattern line label, its edit and the mirror check are toggled; the shift and gaps
    // checks stay visible.
    for (QWidget* w : std::initializer_list<QWidget*>{CopyYLbl, CopyByY, CopyInvertedChk, MoveYLbl, MoveByY,
                                                      MoveInvertedChk})
        w->setVisible(Show);
}

void TSpecialFuncForm::TakeTabCaptions() {
    const MLabel* labels[] = {CopyLbl, MoveLbl, DeleteLbl, NewItemsLbl};
    // Label i feeds tab i, in the same order the tabs were added.
    for (int i = 0; i < 4; ++i)
        SpecFuncPage->setTabText(i, labels[i]->Caption());
}

void TSpecialFuncForm::FormShow() {
    TakeTabCaptions();
    // Every edit is cleared first, so the tabs other than the stored operation's open empty.
    for (MNumEdit* e : {CopyFrom, CopyTo, CopyIN, CopyByY, MoveFrom, MoveTo, MoveIn, MoveByY, DeleteFrom,
                        DeleteTo, NewFrom, NewTo})
        e->setText(QString());
    // The clamp keeps a stored Operation outside 0..3 from selecting a missing tab.
    const int page = std::clamp(int(FParams.Operation), 0, 3);
    SpecFuncPage->setCurrentIndex(page);
    switch (page) {
    case sfCopy:
    case sfMove: {
        const bool copy = page == sfCopy;
        ShowValue(copy ? CopyFrom : MoveFrom, FParams.From);
        ShowValue(copy ? CopyTo : MoveTo, FParams.To);
        ShowValue(copy ? CopyIN : MoveIn, FParams.In);
        ShowValue(copy ? CopyByY : MoveByY, FParams.ByY);
        (copy ? CopyInsertChk : MoveInsertChk)->setChecked(FParams.MoveDestination);
        (copy ? CopyDeleteGapChk : MoveDeleteGapChk)->setChecked(FParams.DeleteGaps);
        (copy ? CopyInvertedChk : MoveInvertedChk)->setChecked(FParams.Mirror);
        break;
    }
    case sfDelete:
        ShowValue(DeleteFrom, FParams.From);
        ShowValue(DeleteTo, FParams.To);
        DeleteClearChk->setChecked(FParams.ClearItems);
        break;
    // This branch covers new items and any other clamped page.
    default:
        ShowValue(NewFrom, FParams.From);
        ShowValue(NewTo, FParams.To);
        NewInsertChk->setChecked(FParams.MoveDestination);
        break;
    }
}

TSpecFuncInput TSpecialFuncForm::Input() const {
    TSpecFuncInput in;
    // Only the current tab is read; values typed on other tabs are dropped.
    in.Page = SpecFuncPage->currentIndex();
    switch (in.Page) {
    case sfCopy:
    case sfMove: {
        const bool copy = in.Page == sfCopy;
        in.From = (copy ? CopyFrom : MoveFrom)->Value();
        in.To = (copy ? CopyTo : MoveTo)->Value();
        in.In = (copy ? CopyIN : MoveIn)->Value();
        in.ByY = (copy ? CopyByY : MoveByY)->Value();
        in.Shift = (copy ? CopyInsertChk : MoveInsertChk)->isChecked();
        in.DeleteGaps = (copy ? CopyDeleteGapChk : MoveDeleteGapChk)->isChecked();
        in.Mirror = (copy ? CopyInvertedChk : MoveInvertedChk)->isChecked();
        break;
    }
    case sfDelete:
        in.From = DeleteFrom->Value();
        in.To = DeleteTo->Value();
        in.ClearOnly = DeleteClearChk->isChecked();
        break;
    default:
        in.From = NewFrom->Value();
        in.To = NewTo->Value();
        in.Shift = NewInsertChk->isChecked();
        break;
    }
    return in;
}

void TSpecialFuncForm::OkBtnClick() {
    const TSpecFuncInput in = Input();
    const TSpecFuncCheck check = CheckSpecialFunc(in, LargestNumber, MaxItemNumber);
    // A SubCode of 0 means the input passed.
    if (check.SubCode != 0) {
        ShowCheck(check, MaxItemNumber);
        return;
    }
    TSpecialFuncParams request = SpecialFuncRequest(in);
    // Without line options the pattern line and the mirror keep what was stored.
    if (!FLineOptions && (in.Page == sfCopy || in.Page == sfMove)) {
        // The stored pattern line and mirror survive, because their controls were hidden and read
        // as nothing useful.
        request.ByY = FParams.ByY;
        request.Mirror = FParams.Mirror;
    }
    // FParams changes only on an accepted OK; Cancel leaves it alone, so the next show refills the
    // last accepted request.
    FParams = request;
    SetModalResult(mrOk);
}

void TSpecialFuncForm::showEvent(QShowEvent* Event) {
    MModalForm::showEvent(Event);
    // The fields are refilled after the base show, each time the dialog appears.
    FormShow();
}

// ---- The Go-to dialog.

TGoToForm::TGoToForm(QWidget* Parent) : MModalForm(Parent) {
    PrepareForm(*this, 200, 92, QStringLiteral("انتقال إلى"), QStringLiteral("Go to"));
    SetStartAtFirstField(true);
    setObjectName(QStringLiteral("GoToForm"));
    IDEdit = MakeEdit(this, this, QRect(90, 15, 98, 21), false);
    MLabel1 = MakeEditLabel(this, this, 12, 70, IDEdit, "رقم العنصر", "Item ID");
    IDEdit->SetFocusColor(0xF0C8F0);
    MButton2 = MakeButton(this, QRect(28, 54, 75, 25), "موافق", "Ok");
    MButton1 = MakeButton(this, QRect(113, 54, 75, 25), "إلغاء", "Cancel");
    connect(MButton2, &QPushButton::clicked, this, Guarded([this] { MButton2Click(); }));
    connect(MButton1, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    SetDefaultButton(MButton2);
    FinishLoading();
}

TGoToForm::~TGoToForm() = default;

void TGoToForm::FormShow() {
    // The edit is cleared on each show, so an earlier number never carries over.
    IDEdit->setText(QString());
    IDEdit->setFocus(Qt::OtherFocusReason);
}

void TGoToForm::MButton2Click() {
    // Blank or whitespace-only text is refused with message 1042 and the dialog stays open; any
    // other text goes through Value.
    if (IDEdit->text().trimmed().isEmpty()) {
        if (MessageBox)
            MessageBox->ShowCodeMessage(11, 1042, QString(), mbOK);
        return;
    }
    // ItemNumber is set only on an accepted OK.
    ItemNumber = IDEdit->Value();
    SetModalResult(mrOk);
}

void TGoToForm::showEvent(QShowEvent* Event) {
    MModalForm::showEvent(Event);
    FormShow();
}

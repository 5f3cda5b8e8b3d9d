#pragma once
// The count of what the designer does: each key and mouse button pressed in the station's windows,
// counted as the window system hands it over, before any control takes the focus for it. A press
// inside a numbered message is that message's answer and does not count. What happens within one
// count happens for one click or one key: a question answered once is not asked again before the
// count moves on.

int UserInputCount();

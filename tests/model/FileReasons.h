#pragma once
// The numbered reason a reader of the station's files gives.

#include "model/UcstmExp.h"

// The subcode of the numbered reason (code 11) Call raises; 0 when it raises nothing. Any other error
// passes to the test.
template <typename F>
int ReasonOf(F&& Call) {
    try {
        Call();
    } catch (const EFileReason& e) {
        return e.Code == reasonmsg::Code ? e.SubCode : -1;
    }
    return 0;
}

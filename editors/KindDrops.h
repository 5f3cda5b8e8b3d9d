#pragma once
// Which module window's rows the rows of each kind take in a drop, and whose drags scroll each
// kind's list: one table for every kind (by window index, N 0 .. R 8), which the rows and the
// containers ask. What a drop then writes into the row is the kind's own code.

// A drop of rows dragged from a module window on a row.
enum TRowDrop {
    rdNone,   // refused
    rdWithin, // rows of the row's own list (N and S rows refer to them, Z rows take them over)
    rdCopy,   // rows of another window of the kind, copied into the list at the row
    rdRefer,  // rows of another kind from the own project's window, which the row refers to
};

// The drop on a row of kind Target of rows from a window of kind Source: Own, from the row's own
// list; SameProject, from a window of the row's project.
TRowDrop RowDropOf(int Target, int Source, bool Own, bool SameProject);
// Whether a drag of rows from a window of kind Source over the scroll bar of a list of kind Target
// scrolls it; Own: a drag from that list itself.
bool DragScrollsList(int Target, int Source, bool Own);

// The station's entry point.

#include "app/frame/UStation.h"

int main(int argc, char** argv) {
    return RunStation(argc, argv);
}

#pragma once
// One object the program installs for the model to call (the windows of its objects, its dialogs), known
// by the kind `Seam` of the objects it installs. Until one is installed, and after install(nullptr), the
// model meets the seam's stand-in, `Seam::standIn()`: what a program that hosts the model without windows
// does. A seam derives from Installed<itself>, defines its stand-in in its own source and instantiates
// Installed<itself> there (declared `extern template` in its header), so that every library reaches the
// one object installed.

template<class Seam> class Installed
{
public:
    // The installed object; never null (the stand-in until one is installed).
    static Seam &installed();
    // Installs one (nullptr: the stand-in again); the caller keeps it alive while it is installed.
    static void install(Seam *seam);

private:
    static Seam *&slot();
};

template<class Seam> Seam &Installed<Seam>::installed()
{
    Seam *seam = slot();
    return seam ? *seam : Seam::standIn();
}

template<class Seam> void Installed<Seam>::install(Seam *seam)
{
    slot() = seam;
}

template<class Seam> Seam *&Installed<Seam>::slot()
{
    static Seam *seam = nullptr;
    return seam;
}

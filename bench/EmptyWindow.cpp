// emptywindow WIDTH HEIGHT: an empty Qt Widgets window of the given size, the yardstick of the program's
// start-up (bench_startup, bench/side-by-side). It links Qt Widgets alone, as the smallest program of the
// toolkit would.

#include <QApplication>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(argc > 2 ? QByteArray(argv[1]).toInt() : 793, argc > 2 ? QByteArray(argv[2]).toInt() : 491);
    window.show();
    return app.exec();
}

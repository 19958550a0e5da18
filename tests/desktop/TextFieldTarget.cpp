// The application in front during desktop tests: one text field in a window of its own process.
// Every change of the field is written to a file, so the test reads what a paste put there.
//   vantrel-test-target <window title> <file> [--password | --no-field | --busy-on-paste <seconds>]
// With --password the field hides what it holds, as a login form's does. With --no-field the
// window shows a line of text and nothing takes keys. With --busy-on-paste the field's handler of
// the first paste keys runs the event loop itself for that long before it pastes, as a program
// showing progress while it works does.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QThread>

namespace {

class BusyOnPaste : public QLineEdit {
public:
    explicit BusyOnPaste(double seconds) : seconds_(seconds) {}

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (!busy_ && seconds_ > 0 && event->matches(QKeySequence::Paste)) {
            busy_ = true;
            QElapsedTimer work;
            work.start();
            while (work.elapsed() < static_cast<qint64>(seconds_ * 1000)) {
                QApplication::processEvents();
                QThread::msleep(50);
            }
        }
        QLineEdit::keyPressEvent(event);
    }

private:
    double seconds_;
    bool busy_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 3) return 2;
    const QString title = QString::fromLocal8Bit(argv[1]);
    const QString file = QString::fromLocal8Bit(argv[2]);
    const QString option = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    if (option == QStringLiteral("--no-field")) {
        QLabel label(QStringLiteral("Nothing to type into"));
        label.setWindowTitle(title);
        label.resize(640, 48);
        label.show();
        label.activateWindow();
        return QApplication::exec();
    }
    const double busySeconds =
        option == QStringLiteral("--busy-on-paste") && argc > 4 ? QString::fromLocal8Bit(argv[4]).toDouble() : 0;
    BusyOnPaste field(busySeconds);
    field.setWindowTitle(title);
    if (option == QStringLiteral("--password")) field.setEchoMode(QLineEdit::Password);
    field.resize(640, 48);
    QObject::connect(&field, &QLineEdit::textChanged, [file](const QString& text) {
        QFile out(file + ".part");
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
        out.write(text.toUtf8());
        out.close();
        QFile::remove(file);
        QFile::rename(file + ".part", file);
    });
    field.show();
    field.activateWindow();
    return QApplication::exec();
}

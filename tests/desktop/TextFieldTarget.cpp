// The application in front during desktop tests: one text field in a window of its own process.
// Every change of the field is written to a file, so the test reads what a paste put there.
//   vantrel-test-target <window title> <file> [--password]
// With --password the field hides what it holds, as a login form's does.
#include <QApplication>
#include <QFile>
#include <QLineEdit>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 3) return 2;
    const QString file = QString::fromLocal8Bit(argv[2]);
    QLineEdit field;
    field.setWindowTitle(QString::fromLocal8Bit(argv[1]));
    if (argc > 3 && QString::fromLocal8Bit(argv[3]) == QStringLiteral("--password")) field.setEchoMode(QLineEdit::Password);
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

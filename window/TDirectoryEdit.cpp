#include "TDirectoryEdit.h"

#include "ToolTip.h"

#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>

#include <utility>

TDirectoryEdit::TDirectoryEdit(QWidget* parent)
    : QWidget(parent), m_edit(new QLineEdit(this)), m_browse(new QToolButton(this))
{
    m_edit->setObjectName(QStringLiteral("edit"));
    m_browse->setObjectName(QStringLiteral("browse"));
    m_browse->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    m_browse->setText(QStringLiteral("…"));
    m_browse->setFocusPolicy(Qt::TabFocus);

    auto* const layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_browse);

    connect(m_edit, &QLineEdit::textChanged, this, &TDirectoryEdit::textChanged);
    // Return comes before the editing's end, and a fill on Return is to see
    // the folder as it will be shown.
    connect(m_edit, &QLineEdit::returnPressed, this, [this] {
        showNativeSeparators();
        emit returnPressed();
    });
    connect(m_edit, &QLineEdit::editingFinished, this, &TDirectoryEdit::showNativeSeparators);
    connect(m_browse, &QToolButton::clicked, this, &TDirectoryEdit::browse);
    m_edit->installEventFilter(this);
    m_browse->installEventFilter(this);
}

QString TDirectoryEdit::text() const
{
    return m_edit->text();
}

void TDirectoryEdit::setText(const QString& text)
{
    m_edit->setText(text);
}

// Only a text that changes is set again: setting it would clear what the
// box can undo.
void TDirectoryEdit::showNativeSeparators()
{
    if (const QString native = QDir::toNativeSeparators(text()); native != text())
        setText(native);
}

void TDirectoryEdit::setFolderBrowser(FolderBrowser browser)
{
    m_browser = std::move(browser);
}

void TDirectoryEdit::describe(const QString& name, const QString& hint)
{
    setToolTip(plainToolTip(hint));
    for (QWidget* const part : {static_cast<QWidget*>(this), static_cast<QWidget*>(m_edit)}) {
        part->setAccessibleName(name);
        part->setAccessibleDescription(hint);
    }
    m_browse->setToolTip(plainToolTip(hint));
    m_browse->setAccessibleName(QStringLiteral("Выбрать каталог"));
    m_browse->setAccessibleDescription(hint);
}

bool TDirectoryEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* const key = static_cast<const QKeyEvent*>(event);
        const bool altDown = key->key() == Qt::Key_Down && key->modifiers() == Qt::AltModifier;
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if ((watched == m_edit && altDown) || (watched == m_browse && enter)) {
            browse();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool TDirectoryEdit::browse()
{
    if (!m_browser)
        return false;
    // Qt's browser answers with "/" on every system; the box shows the
    // system's own separators, as a typed folder and the log's paths have them.
    const QString folder = m_browser(text());
    if (folder.isEmpty())
        return false;
    setText(QDir::toNativeSeparators(folder));
    emit folderChosen();
    return true;
}

// Qt's own Korean texts for what Qt draws itself: the file dialogs' buttons, columns and
// questions, the context menus of text boxes.
#pragma once

class QCoreApplication;

// Loads Qt's Korean translation from Qt's translations folder and installs it in app. Linux
// distributions ship it as the module catalogue qtbase_ko.qm; the Windows install step merges the
// modules into qt_ko.qm. Returns false when neither is there (the dialogs then stay in English).
bool installQtKoreanTranslation(QCoreApplication &app);

#pragma once

class QWidget;

namespace skylarq {

class DefinitionStore;

// The dialogs that edit the user's definitions. Each works on a copy and hands it to the store on OK, which keeps it
// and drops the scripts whose custom type, column or row went; Cancel changes nothing. When a file cannot be written,
// or another copy of the program left one that this copy cannot read, the dialog stays open with the user's entries,
// for OK again once it can be or Cancel; what OK then hands over goes on top of what was read again meanwhile. False
// when nothing was taken.

/// The custom measurement types: a list of them with their steps, and a dialog that composes a new one.
bool EditCustomTypes(QWidget* parent, DefinitionStore& store);
/// The user's result columns.
bool EditColumnTypes(QWidget* parent, DefinitionStore& store);
/// The user's result rows, which scripts compute over a whole layer.
bool EditRowTypes(QWidget* parent, DefinitionStore& store);
/// The script definitions: a list of them with the column each fills, what it runs over and its kind; Add asks for
/// a new one, Delete takes one out.
bool EditScriptDefinitions(QWidget* parent, DefinitionStore& store);
/// Adds one script definition.
bool AddScriptColumn(QWidget* parent, DefinitionStore& store);

}  // namespace skylarq

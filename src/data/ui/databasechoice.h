#pragma once

struct AppState;
class MainFrame;

// Makes the database and table of the shared state the program's choice, as the Database
// Selection window's OK does: the settings name them, the document directory follows the
// database (the one last used with it comes back), the entry and query windows close so that
// they are built afresh from the new table, and the master's caption names the database.
void ApplyDatabaseChoice(AppState &state, MainFrame &master);

#pragma once

#include <string>
#include <vector>

#include "Correcao.h"

// Where a correction was written: the connection without its password.
struct Destino {
    std::string host;
    int porta = 3306;
    std::string banco;
    std::string usuario;
};

// What a record says of its correction.
enum class EstadoDoRegistro {
    Pendente,     // written before the first write; the correction's outcome is not known
    Aplicada,     // committed
    NaoAplicada,  // rolled back: nothing of it is in the database
    Desfeita,     // applied and later undone
};
const char* NomeDoEstado(EstadoDoRegistro e);

// The record of one correction, kept so that it can be undone: one file per correction.
struct RegistroDeCorrecao {
    std::string id;      // the file's name without ".json": the date and time, "AAAAMMDD-HHMMSS"
    std::string quando;  // "AAAA-MM-DD HH:MM:SS", local time
    Destino destino;
    PlanoDeCorrecao plano;
    EstadoDoRegistro estado = EstadoDoRegistro::Pendente;
};

// The folder of the records: $XDG_DATA_HOME/verificaecf/correcoes, by default under
// ~/.local/share, the same folder the window's data location gives.
std::string PastaDeCorrecoes();

// The SQL that puts each old value back where the row still holds the new one.
std::string ScriptDeDesfazer(const PlanoDeCorrecao& plano);

// Writes a new record into `pasta` (created when missing) and flushes it to disk; fills in the
// record's id and time. Raises, with the reason, when it cannot.
void GravarRegistro(const std::string& pasta, RegistroDeCorrecao& r);
// Rewrites the record's state, as safely as it was first written.
void MarcarRegistro(const std::string& pasta, RegistroDeCorrecao& r, EstadoDoRegistro estado);
// Every record of the folder, newest first; a file that is not a record is left out.
std::vector<RegistroDeCorrecao> ListarRegistros(const std::string& pasta);
RegistroDeCorrecao LerRegistro(const std::string& pasta, const std::string& id);

// A plan applied with its record: the record is written (or nothing happens), then the plan in
// one transaction, then the record marked with the outcome.
void AplicarComRegistro(FonteDeVendas& fonte, const std::string& pasta, const Destino& destino,
                        RegistroDeCorrecao& registro);

// Raises, with the reason, when the record cannot be undone at `atual`: it belongs to another
// server or database, or it is not applied. Needs no connection, so it can refuse first.
void ConferirParaDesfazer(const RegistroDeCorrecao& r, const Destino& atual);

// Puts back the old values of an applied record, in one transaction, where every row still holds
// the value written; otherwise writes nothing and gives the rows changed since. Raises as
// ConferirParaDesfazer does.
struct Desfazimento {
    bool feito = false;
    std::vector<Alteracao> mudadas;  // rows that no longer hold the value written
};
Desfazimento Desfazer(FonteDeVendas& fonte, const std::string& pasta, const Destino& atual, RegistroDeCorrecao& r);

#pragma once

#include <string>
#include <vector>

#include "Correcao.h"
#include "DadosDeConexao.h"

// What a record says of its correction.
enum class EstadoDoRegistro {
    Pendente,     // written before the first write; the correction's outcome is not known yet
    Aplicada,     // committed
    NaoAplicada,  // rolled back: nothing of it is in the database
    Incerta,      // the confirmation failed and the server could not be asked: only its rows tell
    Desfazendo,   // written before the undo's confirmation; the undo's outcome is not known yet
    Desfeita,     // applied and later undone
};

// What a record's seal says of it.
enum class SeloDoRegistro {
    Confere,                 // sealed under this installation's key, and unchanged since
    Alterado,                // its seal does not match what it says: changed outside the program
    NaoVerificavel,          // sealed under a key this installation does not have (another's, or one lost)
    SemSeloDestaInstalacao,  // sealed by an earlier version with a digest anyone can recompute
    SemSelo,                 // written before records were sealed: listed, never undone by the program
};

// Why a record's seal is what it is, when it is not this installation's.
enum class MotivoDoSelo {
    Nenhum,            // Confere
    VersaoSemSelo,     // SemSelo: written by an earlier version, without a seal
    IdNaoConfere,      // the id written in it is not its file's name
    SemChave,          // this installation's key cannot be read (RegistroDeCorrecao::motivoDaChave)
    OutraChave,        // sealed under another key: another installation's, or one of this one that was lost
    NaoConfere,        // the seal does not match the content
    SemChaveAntigo,    // sealed by an earlier version without a key: anyone can make that seal again
    ScriptNaoConfere,  // the undo script is not that of the writes
};

// What kind of correction a record keeps.
enum class TipoDoRegistro {
    Normal,
    Forcada,        // "Corrigir mesmo assim"
    PeloArquivo,    // "Corrigir pelo arquivo"
    NaoRegistrado,  // a record of a version that did not write the kind
};

// The record of one correction, kept so that it can be undone: one file per correction, sealed
// whole (its state too) with an HMAC under this installation's key, so that a record changed by
// hand, or brought from another installation, is never undone without the user's say.
struct RegistroDeCorrecao {
    std::string id;      // the file's name without ".json": "AAAAMMDD-HHMMSS", or "AAAAMMDD-HHMMSS-N"
    std::string quando;  // "AAAA-MM-DD HH:MM:SS", local time
    Destino destino;
    PlanoDeCorrecao plano;  // its `forcado` and `arquivoEcf` tell the kind of correction
    EstadoDoRegistro estado = EstadoDoRegistro::Pendente;
    SeloDoRegistro selo = SeloDoRegistro::Confere;
    MotivoDoSelo motivoDoSelo = MotivoDoSelo::Nenhum;
    std::string motivoDaChave;  // for MotivoDoSelo::SemChave, why, as the key's reading says it
    // False for a record of a version that did not write the kind: a normal or a forced one.
    bool tipoRegistrado = true;
    // A record not sealed by this installation, as read: its state is rewritten into this text,
    // never sealed anew, as its content was never checked.
    std::string original;
};

TipoDoRegistro TipoDe(const RegistroDeCorrecao& r);
// Whether undoing the record needs the user's explicit choice after seeing every value it would
// write: its seal does not prove that this installation wrote it as it is.
bool PedeAceite(const RegistroDeCorrecao& r);
// Whether "Desfazer" can be asked for: a record that is applied, or whose last step's outcome is
// not known, and that has a seal of some kind.
bool PodeSerDesfeito(const RegistroDeCorrecao& r);

// The folder of the records: $XDG_DATA_HOME/verificaecf/correcoes, by default under
// ~/.local/share, the same folder the window's data location gives.
std::string PastaDeCorrecoes();

// Whether `id` has the form of a record's id; nothing else ever names a file of the folder.
bool IdDeRegistroValido(const std::string& id);

// The SQL that puts each old value back where the row still holds the new one.
std::string ScriptDeDesfazer(const PlanoDeCorrecao& plano);

// The largest record read; a larger file is refused unread.
inline constexpr long long kMaiorRegistro = 10LL * 1024 * 1024;

// Writes a new record into `pasta` (created when missing), sealed under the installation's key
// (made on first use), and flushes it to disk; fills in the record's id and time, the first free
// one of that second. Raises, with the reason, when it cannot.
void GravarRegistro(const std::string& pasta, RegistroDeCorrecao& r);
// Rewrites the record's state into the file its id names, as safely as it was first written.
void MarcarRegistro(const std::string& pasta, RegistroDeCorrecao& r, EstadoDoRegistro estado);
// The record `id`, its seal checked (`selo`, `motivoDoSelo`); raises an Erro, and nothing else, for
// a malformed id (before any file is opened), or a missing, unreadable or oversized file.
RegistroDeCorrecao LerRegistro(const std::string& pasta, const std::string& id);

// What makes a file of the folder no record the program can use.
struct DefeitoDoRegistro {
    enum class Tipo {
        NaoERegistro,    // its name is not a record's
        IdNaoConfere,    // an unsealed record whose id is not its file's name: kept under another name
        Arquivo,         // the file cannot be read (`detalhe`, as the file's reading says it)
        NaoJson,         // not valid JSON (`detalhe`, as the parser says it)
        Excecao,         // anything else that fails on reading it (`detalhe`)
        NaoObjeto,       // `campo` is looked for in what is not an object
        FaltaCampo,      // `campo` is missing
        NaoTexto,        // `campo` is not a text
        NaoInteiro,      // `campo` is not an integer from `minimo` to `maximo`
        NaoLista,        // `campo` is not a list
        SemCincoTotais,  // `campo` does not hold the five totals
        // `valor` is not one.
        ValorInvalido,
        ForaDoAlcance,
        ColunaInvalida,
        DiaInvalido,
        RegraInvalida,
        EstadoInvalido,
        TotalInvalido,
        TipoInvalido,
        TipoSemArquivo,  // the kind `valor` of a correction from the printer's file, without the file
        TipoComArquivo,  // another kind `valor`, with the file
    };
    Tipo tipo = Tipo::Excecao;
    std::string campo{}, valor{}, detalhe{};
    std::int64_t minimo = 0, maximo = 0;
};

// A file of the folder that is not a record the program can use.
struct ArquivoRecusado {
    std::string arquivo;    // its name in the folder
    bool alterado = false;  // an unsealed record kept under another file's name; otherwise unreadable
    DefeitoDoRegistro defeito;
};
// Every file of the folder: the records newest first, the others by name.
struct ConteudoDaPasta {
    std::vector<RegistroDeCorrecao> registros;
    std::vector<ArquivoRecusado> recusados;
};
ConteudoDaPasta LerPasta(const std::string& pasta);
// The records of the folder that can be read, newest first.
std::vector<RegistroDeCorrecao> ListarRegistros(const std::string& pasta);

// A plan applied with its record: the record is written (or nothing happens), then the plan in
// one transaction, then the record marked with the outcome. Raises when the correction was not
// applied or its outcome is not known (TipoErro::Incerto): the message says which, and the
// record's state is the one on disk. Returns, when applied, what went wrong with the record after
// the commit ("" when nothing did).
[[nodiscard]] std::string AplicarComRegistro(FonteDeVendas& fonte, const std::string& pasta, const Destino& destino,
                                             RegistroDeCorrecao& registro);
// The same with the day's rows locked in parts on the sources given (AplicarCorrecao), the first
// the one that writes.
[[nodiscard]] std::string AplicarComRegistro(const std::vector<FonteDeVendas*>& fontes, const std::string& pasta,
                                             const Destino& destino, RegistroDeCorrecao& registro);

// Raises, with the reason, when the record cannot be undone at `atual`: it has no seal, it belongs
// to another server or database, it is not applied nor of an unknown outcome, or its seal is not
// this installation's and the user has not accepted it (`aceitarSemSelo`). Needs no connection,
// so it can refuse first.
void ConferirParaDesfazer(const RegistroDeCorrecao& r, const Destino& atual, bool aceitarSemSelo = false);

// Puts back the old values of an applied record, in one transaction, where every row still holds
// the value written; otherwise writes nothing and gives the rows changed since. Before the undo's
// confirmation the record says "desfazendo", after it "desfeita". A record whose last step's
// outcome was not known (pending, uncertain, undoing) is read against the rows first: every row
// new, the correction stands and is undone; every row old, the record becomes "não aplicada" (a
// correction never applied) or "desfeita" (an undo that was made); a mix is listed and nothing
// written. Raises as ConferirParaDesfazer does, and when the record names an item outside its
// printer-day.
struct Desfazimento {
    bool feito = false;
    // The rows held every old value: the correction had not been applied, and the record now says so.
    bool naoAplicada = false;
    // The rows held every old value: the undo under way had been made, and the record now says so.
    bool jaDesfeita = false;
    std::vector<Alteracao> mudadas;  // rows that do not hold the value written
    // After the undo was committed, what went wrong with the record ("" when nothing did).
    std::string registroNaoAtualizado;
};
Desfazimento Desfazer(FonteDeVendas& fonte, const std::string& pasta, const Destino& atual, RegistroDeCorrecao& r,
                      bool aceitarSemSelo = false);

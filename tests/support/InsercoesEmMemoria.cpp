/*
 * Reads a small subset of SQL, INSERT INTO with a column list and one or more rows of literals,
 * and puts the rows into the tables of a FonteEmMemoria. Inserir chooses the table by its name;
 * Linhas then turns the column list into a list of setters and runs each row's literals through
 * them by position. Leitor holds the position in the text that all these steps share, so the order
 * of the calls on it is the grammar itself. Text outside the subset raises an exception, and the
 * rows added before that point stay in the tables.
 */
#include "InsercoesEmMemoria.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

// A value of a row: a number's or a text's characters, or nothing for NULL.
using Valor = std::optional<std::string>;

// A cursor over the text of the statements. Its reading methods skip blanks and comments first and
// leave the position just after what they took, so callers need not care about spacing.
class Leitor {
public:
    // Keeps a reference, not a copy: the text must outlive the reader.
    explicit Leitor(const std::string& sql) : s_(sql) {}

    bool Fim() {
        Espacos();
        return i_ >= s_.size();
    }
    // Takes the character if it comes next. When it does not, only blanks and comments have been
    // passed, so the caller can try something else at the same place; the loops over ',' and the
    // optional ';' rely on this.
    bool Ver(char c) {
        Espacos();
        if (i_ < s_.size() && s_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }
    void Esperar(char c) {
        if (!Ver(c)) Falhar(std::string("'") + c + "' expected");
    }
    // A run of ASCII letters, digits and underscores, in the case it was written. A name in
    // backquotes is refused, since the run would be empty.
    std::string Palavra() {
        Espacos();
        const std::size_t inicio = i_;
        while (i_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[i_])) || s_[i_] == '_')) ++i_;
        if (inicio == i_) Falhar("a name expected");
        return s_.substr(inicio, i_ - inicio);
    }
    // Compares in upper case, so `esperada` must be given in capitals; "insert" and "Insert" both
    // match "INSERT".
    void PalavraChave(const char* esperada) {
        std::string p = Palavra();
        for (char& c : p) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (p != esperada) Falhar(std::string(esperada) + " expected");
    }
    // Gives a number or a quoted text as plain characters, without saying which it was: 12 and
    // '12' reach the setters alike, and the column's setter decides what is valid. The word NULL
    // without quotes gives nothing, while 'NULL' is a text of four letters.
    Valor Literal() {
        Espacos();
        if (Ver('\'')) {
            std::string texto;
            // From here to the closing quote characters are read without Espacos, so blanks and
            // "--" inside a text belong to it. A backslash is an ordinary character.
            while (true) {
                if (i_ >= s_.size()) Falhar("an unclosed text");
                if (s_[i_] == '\'') {
                    // Two quotes in a row stand for one inside the text: 'D''Agua' gives D'Agua.
                    // This must be tested before taking the quote as the end.
                    if (i_ + 1 < s_.size() && s_[i_ + 1] == '\'') {
                        texto += '\'';
                        i_ += 2;
                        continue;
                    }
                    ++i_;
                    return texto;
                }
                texto += s_[i_++];
            }
        }
        // Collects the sign, digits and points without checking their form; something like 1.2.3
        // passes here and is left to the column's conversion. An exponent is not taken: of 1e5
        // only the 1 is read, and the caller then fails on the "e5".
        const std::size_t inicio = i_;
        if (i_ < s_.size() && s_[i_] == '-') ++i_;
        while (i_ < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[i_])) || s_[i_] == '.')) ++i_;
        if (i_ > inicio) return s_.substr(inicio, i_ - inicio);
        std::string p = Palavra();
        for (char& c : p) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (p != "NULL") Falhar("a number, a 'text' or NULL expected");
        return std::nullopt;
    }
    // The message quotes up to 40 characters from the current position, which is often just after
    // the word that was refused.
    [[noreturn]] void Falhar(const std::string& o_que) const {
        throw std::invalid_argument("not an INSERT the in-memory tables take (" + o_que + " at \"" + s_.substr(i_, 40) +
                                    "\")");
    }

private:
    // Blanks, and comments from "--" to the end of their line.
    void Espacos() {
        // Stops a comment at its line break, which the next turn skips as a blank; a comment on
        // the last line, with no break after it, ends at the end of the text.
        while (i_ < s_.size()) {
            if (std::isspace(static_cast<unsigned char>(s_[i_]))) ++i_;
            else if (s_.compare(i_, 2, "--") == 0) i_ = std::min(s_.find('\n', i_), s_.size());
            else break;
        }
    }
    const std::string& s_;
    std::size_t i_ = 0;
};

// The whole text must be the number: "12.0", "12 " and a value beyond 64 bits all raise, as does
// NULL.
std::int64_t Inteiro(const Valor& v, const std::string& coluna) {
    std::int64_t n = 0;
    if (!v) throw std::invalid_argument("NULL in " + coluna);
    const auto [fim, erro] = std::from_chars(v->data(), v->data() + v->size(), n);
    if (erro != std::errc() || fim != v->data() + v->size())
        throw std::invalid_argument(*v + " is no integer for " + coluna);
    return n;
}

// The money of a DECIMAL column of `casas` decimals.
std::optional<Currency> Dinheiro(const Valor& v, int casas, const std::string& coluna) {
    // NULL passes through as nothing; setters of columns that cannot be NULL call value() on the
    // result, which raises std::bad_optional_access.
    if (!v) return std::nullopt;
    // Counts the digits as written, trailing zeros included. With two decimals, "12.345" has 6 - 2
    // - 1 = 3 and raises, and so does "12.300"; nothing is rounded.
    const std::size_t ponto = v->find('.');
    if (ponto != std::string::npos && v->size() - ponto - 1 > static_cast<std::size_t>(casas))
        throw std::invalid_argument(*v + " has more decimals than " + coluna + " keeps");
    return Moeda(*v);
}

// Reads year-month-day and ignores what follows the day, so '2017-01-05 10:30:00' gives the date
// alone.
std::chrono::year_month_day Data(const Valor& v, const std::string& coluna) {
    int a = 0;
    unsigned m = 0, d = 0;
    if (!v || std::sscanf(v->c_str(), "%d-%u-%u", &a, &m, &d) != 3)
        throw std::invalid_argument("no date for " + coluna);
    return std::chrono::year(a) / std::chrono::month(m) / std::chrono::day(d);
}

// From a column's name to the function that converts its value and stores it in the row.
template <class Linha>
using Colunas = std::map<std::string, std::function<void(Linha&, const Valor&)>>;

std::string Minusculas(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Lowers the keys, so that Linhas finds a column however the INSERT spells its case. The map comes
// by value, which is what lets the functions be moved out of it.
template <class Linha>
Colunas<Linha> SemCaixa(Colunas<Linha> c) {
    Colunas<Linha> r;
    for (auto& [nome, f] : c) r.emplace(Minusculas(nome), std::move(f));
    return r;
}

// Built once and kept for the whole run; Linhas holds pointers to its functions. No column here
// takes NULL.
const Colunas<LinhaReducao>& DasReducoes() {
    static const auto c = SemCaixa<LinhaReducao>({
        {"idReducao", [](LinhaReducao& l, const Valor& v) { l.idReducao = static_cast<int>(Inteiro(v, "idReducao")); }},
        {"idEcf", [](LinhaReducao& l, const Valor& v) { l.idEcf = static_cast<int>(Inteiro(v, "idEcf")); }},
        {"numFabricacao", [](LinhaReducao& l, const Valor& v) { l.numFabricacao = v.value(); }},
        {"dtMovimento", [](LinhaReducao& l, const Valor& v) { l.dtMovimento = Data(v, "dtMovimento"); }},
        {"CRZ", [](LinhaReducao& l, const Valor& v) { l.CRZ = static_cast<int>(Inteiro(v, "CRZ")); }},
        {"COO", [](LinhaReducao& l, const Valor& v) { l.COO = static_cast<int>(Inteiro(v, "COO")); }},
        {"gt", [](LinhaReducao& l, const Valor& v) { l.gt = Dinheiro(v, 2, "gt").value(); }},
        {"gtInicial", [](LinhaReducao& l, const Valor& v) { l.gtInicial = Dinheiro(v, 2, "gtInicial").value(); }},
    });
    return c;
}

const Colunas<LinhaTotalizador>& DosTotalizadores() {
    static const auto c = SemCaixa<LinhaTotalizador>({
        {"idReducao",
         [](LinhaTotalizador& l, const Valor& v) { l.idReducao = static_cast<int>(Inteiro(v, "idReducao")); }},
        {"codTotalizador", [](LinhaTotalizador& l, const Valor& v) { l.codTotalizador = v.value(); }},
        {"valor", [](LinhaTotalizador& l, const Valor& v) { l.valor = Dinheiro(v, 2, "valor").value(); }},
    });
    return c;
}

// numFabricacao, CCF and stMov accept NULL; the other columns raise on it.
const Colunas<LinhaMovimentacao>& DaMovimentacao() {
    static const auto c = SemCaixa<LinhaMovimentacao>({
        {"idMovimentacao", [](LinhaMovimentacao& l,
                              const Valor& v) { l.idMovimentacao = static_cast<int>(Inteiro(v, "idMovimentacao")); }},
        {"tpNota", [](LinhaMovimentacao& l, const Valor& v) { l.tpNota = v.value(); }},
        {"numFabricacao", [](LinhaMovimentacao& l, const Valor& v) { l.numFabricacao = v; }},
        {"numNF", [](LinhaMovimentacao& l, const Valor& v) { l.numNF = static_cast<int>(Inteiro(v, "numNF")); }},
        {"CCF", [](LinhaMovimentacao& l,
                   const Valor& v) { l.CCF = v ? std::optional<std::int64_t>(Inteiro(v, "CCF")) : std::nullopt; }},
        {"stMov", [](LinhaMovimentacao& l, const Valor& v) { l.stMov = v; }},
        {"dtMovimento", [](LinhaMovimentacao& l, const Valor& v) { l.dtMovimento = Data(v, "dtMovimento"); }},
        {"valTotal", [](LinhaMovimentacao& l, const Valor& v) { l.valTotal = Dinheiro(v, 2, "valTotal").value(); }},
    });
    return c;
}

// A column left out and a NULL differ: without valDesconto the row keeps the zero of LinhaItem,
// while an explicit NULL is stored as NULL. The same goes for valAcrecimo and for cancelado, which
// defaults to "N".
const Colunas<LinhaItem>& DosItens() {
    static const auto c = SemCaixa<LinhaItem>({
        {"idItem", [](LinhaItem& l, const Valor& v) { l.idItem = static_cast<int>(Inteiro(v, "idItem")); }},
        {"idMovimentacao",
         [](LinhaItem& l, const Valor& v) { l.idMovimentacao = static_cast<int>(Inteiro(v, "idMovimentacao")); }},
        {"qtde", [](LinhaItem& l, const Valor& v) { l.qtde = Dinheiro(v, 3, "qtde"); }},
        {"valUn", [](LinhaItem& l, const Valor& v) { l.valUn = Dinheiro(v, 4, "valUn"); }},
        {"valAcrecimo", [](LinhaItem& l, const Valor& v) { l.valAcrecimo = Dinheiro(v, 2, "valAcrecimo"); }},
        {"valDesconto", [](LinhaItem& l, const Valor& v) { l.valDesconto = Dinheiro(v, 2, "valDesconto"); }},
        {"subTotal", [](LinhaItem& l, const Valor& v) { l.subTotal = Dinheiro(v, 2, "subTotal"); }},
        {"cancelado", [](LinhaItem& l, const Valor& v) { l.cancelado = v; }},
        {"idProduto", [](LinhaItem& l, const Valor& v) { l.idProduto = Inteiro(v, "idProduto"); }},
        {"numItem", [](LinhaItem& l, const Valor& v) { l.numItem = static_cast<int>(Inteiro(v, "numItem")); }},
    });
    return c;
}

// A document's state is NULL where its row does not give one.
LinhaMovimentacao SemEstado() {
    // LinhaMovimentacao itself starts with "E", so the state has to be cleared; its other
    // defaults, such as tpNota "CF", remain.
    LinhaMovimentacao m;
    m.stMov.reset();
    return m;
}

// The rows of one INSERT, each from `inicial`, the table's defaults; the values of the columns
// named in `alheias` are read and dropped.
template <class Linha>
void Linhas(Leitor& l, const Colunas<Linha>& conhecidas, const Linha& inicial,
            const std::function<void(Linha)>& adicionar, const std::vector<std::string>& alheias) {
    // Static because `colunas` stores its address. A dropped column still needs an entry there, or
    // the values after it would go to the wrong columns.
    static const std::function<void(Linha&, const Valor&)> descartar = [](Linha&, const Valor&) {};
    std::vector<const std::function<void(Linha&, const Valor&)>*> colunas;
    // The column list is required; an INSERT that goes straight to VALUES fails here.
    l.Esperar('(');
    do {
        const std::string nome = l.Palavra();
        const auto c = conhecidas.find(Minusculas(nome));
        // A column the table knows is stored even when `alheias` names it too.
        if (c != conhecidas.end()) colunas.push_back(&c->second);
        else if (std::any_of(alheias.begin(), alheias.end(),
                             [&](const std::string& a) { return Minusculas(a) == Minusculas(nome); }))
            colunas.push_back(&descartar);
        else l.Falhar("a column the in-memory table lacks: " + nome);
    } while (l.Ver(','));
    l.Esperar(')');
    l.PalavraChave("VALUES");
    do {
        Linha linha = inicial;
        l.Esperar('(');
        // Pairs values with columns by position. For (idItem, obs, qtde) with obs in `alheias`,
        // the row (1, 'x', 2.500) sets idItem to 1, drops 'x' and sets qtde to 2.500. A row with
        // too few values fails at the expected ',' and one with too many at the expected ')'.
        for (std::size_t k = 0; k < colunas.size(); ++k) {
            if (k > 0) l.Esperar(',');
            (*colunas[k])(linha, l.Literal());
        }
        l.Esperar(')');
        adicionar(std::move(linha));
    } while (l.Ver(','));
}

}  // namespace

void Inserir(FonteEmMemoria& fonte, const std::string& sql) { Inserir(fonte, sql, {}); }

// Runs the statements in order, so a later one sees the ids the earlier ones took. A text of
// blanks and comments alone adds nothing.
void Inserir(FonteEmMemoria& fonte, const std::string& sql, const std::vector<std::string>& alheias) {
    Leitor l(sql);
    while (!l.Fim()) {
        l.PalavraChave("INSERT");
        l.PalavraChave("INTO");
        const std::string tabela = Minusculas(l.Palavra());
        if (tabela == "reducoes")
            Linhas<LinhaReducao>(
                l, DasReducoes(), {},
                [&](LinhaReducao r) {
                    // An idReducao of 0 or left out takes one more than the highest so far, or 1
                    // in an empty table: after 3 and 7 comes 8, and gaps are not filled. The row
                    // goes straight into the table because AdicionarReducao would also add
                    // totalizers, which here come from their own INSERT.
                    if (r.idReducao == 0) {
                        r.idReducao = 1;
                        for (const LinhaReducao& o : fonte.reducoes)
                            r.idReducao = std::max(r.idReducao, o.idReducao + 1);
                    }
                    fonte.reducoes.push_back(std::move(r));
                },
                alheias);
        else if (tabela == "totalizadores")
            Linhas<LinhaTotalizador>(
                l, DosTotalizadores(), {}, [&](LinhaTotalizador t) { fonte.totalizadores.push_back(std::move(t)); },
                alheias);
        else if (tabela == "movimentacao")
            Linhas<LinhaMovimentacao>(
                l, DaMovimentacao(), SemEstado(), [&](LinhaMovimentacao m) { fonte.AdicionarDocumento(std::move(m)); },
                alheias);
        else if (tabela == "itens")
            Linhas<LinhaItem>(
                l, DosItens(), {}, [&](LinhaItem i) { fonte.AdicionarItem(std::move(i)); }, alheias);
        else l.Falhar("a table of its own: " + tabela);
        // The ';' is needed between statements but may be missing after the last one.
        if (!l.Ver(';') && !l.Fim()) l.Falhar("';' expected");
    }
}

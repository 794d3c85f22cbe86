/*
 * Runs parameterised SQL as prepared statements and gives access to the current row through named
 * fields. A change of the SQL text parses it again and drops the statement; Open prepares,
 * Executar binds the values and executes, Ligar points the library at the column buffers, and
 * First and Next fetch rows into them. A result is either stored whole in the client or, in
 * forward-only mode, read as it arrives, and then the connection records this query as the one
 * with rows pending. A generation counter, raised when the columns are dropped or rebuilt, tells
 * fields to look up their column again.
 */
#include "TZQuery.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "Erro.h"
#include "ErroSql.h"
#include "Parametros.h"
#include "Textos.h"
#include "TZConnection.h"

namespace {

// Only ASCII letters are folded, whatever the locale; accented letters must match byte for byte.
bool MesmoNome(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto baixa = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
               return baixa(x) == baixa(y);
           });
}

// Holds the buffers that a set of bound values points into while a statement runs.
struct Valores {
    std::vector<MYSQL_BIND> ligacoes;
    std::vector<std::string> textos;
    std::vector<std::int64_t> inteiros;
    std::vector<double> reais;

    // Every vector gets its final size here, one slot per marker, and must not grow later: the
    // bindings hold pointers to the elements, and a short std::string keeps even its characters
    // inside the object.
    explicit Valores(std::size_t n) : ligacoes(n), textos(n), inteiros(n), reais(n) {}

    // Copies the value into the slot for its type and points the binding at the copy, so this
    // object must live until mysql_stmt_execute has returned.
    void Definir(std::size_t i, const Variant& v) {
        MYSQL_BIND& b = ligacoes[i];
        // The length pointer stays null, which makes the library take a text's length from
        // buffer_length.
        std::memset(&b, 0, sizeof b);
        switch (v.tipo()) {
            case Variant::Tipo::Null: b.buffer_type = MYSQL_TYPE_NULL; break;
            case Variant::Tipo::Integer:
                inteiros[i] = v.Inteiro();
                b.buffer_type = MYSQL_TYPE_LONGLONG;
                b.buffer = &inteiros[i];
                break;
            case Variant::Tipo::Double:
                reais[i] = v.Real();
                b.buffer_type = MYSQL_TYPE_DOUBLE;
                b.buffer = &reais[i];
                break;
            case Variant::Tipo::Currency:
                // Money travels as decimal text, not as a double, so no binary rounding comes in
                // on the way to the server.
                textos[i] = DecimalExato(v.Moeda(), '.');
                b.buffer_type = MYSQL_TYPE_NEWDECIMAL;
                b.buffer = textos[i].data();
                b.buffer_length = textos[i].size();
                break;
            case Variant::Tipo::Text:
                textos[i] = v.Texto();
                b.buffer_type = MYSQL_TYPE_STRING;
                b.buffer = textos[i].data();
                b.buffer_length = textos[i].size();
                break;
        }
    }
};

// The server's decimal text as the nearest double. A text of at most 2^53 as digits and at most
// 22 decimals is one exact integer divided by one exact power of ten, a single correctly rounded
// division that gives what std::from_chars gives, several times faster; other texts go to it.
double LerDecimal(const char* p, const char* fim) {
    static constexpr double kPotencias[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                            1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const char* const inicio = p;
    const bool negativo = p != fim && *p == '-';
    p += negativo;
    // Up to 19 digits never overflow the 64-bit count.
    if (fim - p <= 19) {
        auto digito = [&] { return p != fim && static_cast<unsigned>(*p - '0') < 10U; };
        std::uint64_t m = 0;
        const char* const inteira = p;
        while (digito()) m = m * 10 + static_cast<unsigned>(*p++ - '0');
        const bool temInteira = p != inteira;
        std::ptrdiff_t decimais = 0;
        if (p != fim && *p == '.') {
            const char* const fracao = ++p;
            while (digito()) m = m * 10 + static_cast<unsigned>(*p++ - '0');
            decimais = p - fracao;
        }
        // The whole text must have been consumed: an exponent or a stray character leaves p short
        // of the end and sends the text to std::from_chars. The 19-character limit also keeps
        // decimais at 18 or less, inside the table.
        if (p == fim && (temInteira || decimais > 0) && m <= (std::uint64_t{1} << 53)) {
            // "-12.50" arrives here as m = 1250 with decimais = 2, so 1250 / 1e2 = 12.5, and the
            // sign is put back afterwards.
            const double d = static_cast<double>(m) / kPotencias[decimais];
            return negativo ? -d : d;
        }
    }
    // Starts over from the sign. A text that std::from_chars cannot read leaves the result at 0.
    double d = 0;
    std::from_chars(inicio, fim, d);
    return d;
}

}  // namespace

// ---- TZField ----

std::size_t TZField::Coluna() const {
    // A cached index holds only for the generation it was taken in. Close empties the columns and
    // a new Open may bring them in another order, so the name is looked up again, and a field
    // missing from the new result raises.
    if (geracao_ != q_->geracao_) [[unlikely]] {
        if (!q_->ativa_) throw Erro(q_->nome_ + ": Field '" + nome_ + "' not found");
        i_ = q_->IndiceDe(nome_);
        geracao_ = q_->geracao_;
    }
    return i_;
}

// Null reads as 0, and a number outside 32 bits raises instead of being cut. Text follows the
// grammar of LerInteiro32, so "$1F" gives 31.
int TZField::AsInteger() const {
    const Variant v = q_->Valor(Coluna());
    switch (v.tipo()) {
        case Variant::Tipo::Null: return 0;
        case Variant::Tipo::Integer:
            if (v.Inteiro() < INT32_MIN || v.Inteiro() > INT32_MAX)
                throw Erro("'" + std::to_string(v.Inteiro()) + "' is not a valid integer value");
            return static_cast<int>(v.Inteiro());
        case Variant::Tipo::Text: {
            int r = 0;
            if (!LerInteiro32(v.Texto(), r)) throw Erro("'" + v.Texto() + "' is not a valid integer value");
            return r;
        }
        default: {
            const long double x = std::nearbyint(static_cast<long double>(v.ToDouble()));
            // The rounding above sends ties to the even number in the default mode: 2.5 gives 2
            // and 3.5 gives 4. The test is written as a negation so that NaN, which fails every
            // comparison, raises too.
            if (!(x >= INT32_MIN && x <= INT32_MAX)) throw Erro(kInvalidOp);
            return static_cast<int>(x);
        }
    }
}

Currency TZField::AsCurrency() const {
    const Variant v = q_->Valor(Coluna());
    return v.IsNull() ? Currency() : v.ToCurrency();
}

Variant TZField::AsVariant() const { return q_->Valor(Coluna()); }

double TZField::AsDouble() const {
    const TZQuery::Coluna& c = q_->colunas_[Coluna()];
    // A decimal is converted straight from the column buffer, without building a Variant. Valor
    // uses the same LerDecimal, so both ways give the same number; null and an empty result take
    // the general path below.
    if (c.tipo == TZQuery::Tipo::Decimal && q_->linhas_ != 0 && !c.nulo)
        return LerDecimal(c.texto.data(), c.texto.data() + c.comprimento);
    return AsVariant().ToDouble();
}

std::string TZField::Text() const { return q_->Valor(Coluna()).ToString(); }

// The view points into the column's buffer, so it holds only until the next fetch, execution or
// Close; copy it to keep it. It is empty for a null, for a result without rows and for a column
// that is not decimal.
std::string_view TZField::TextoDecimal() const {
    const TZQuery::Coluna& c = q_->colunas_[Coluna()];
    if ((c.tipo != TZQuery::Tipo::Decimal && c.tipo != TZQuery::Tipo::DecimalInteiro) || q_->linhas_ == 0 || c.nulo)
        return {};
    return {c.texto.data(), c.comprimento};
}

// ---- TZQuery ----

TZQuery::TZQuery(std::string nome, TZConnection& conexao) : nome_(std::move(nome)), connection_(&conexao) {
    connection_->Registrar(this);
}

// Close comes first because it may have to drain pending rows while the connection still knows
// this query. The pointer is null when the connection was destroyed before the query.
TZQuery::~TZQuery() {
    Close();
    if (connection_) connection_->Esquecer(this);
}

void TZQuery::Linhas::Clear() {
    // An empty text has no parameters, so values set before a Clear are lost and must be set again
    // once the new lines are in.
    linhas_.clear();
    q_.TextoMudou();
}

void TZQuery::Linhas::Add(std::string_view linha) {
    linhas_.emplace_back(linha);
    q_.TextoMudou();
}

std::string TZQuery::Linhas::Text() const {
    std::string r;
    for (std::size_t i = 0; i < linhas_.size(); ++i) {
        if (i) r += "\r\n";
        r += linhas_[i];
    }
    return r;
}

// Keeps two lists in step with the text: parametros_ has one entry per distinct name, marcadores_
// one per "?". "a = :x OR b = :X" gives one parameter and two markers, both bound to the same
// value.
void TZQuery::TextoMudou() {
    Close();
    comando_.reset();
    TextoComParametros t = AnalisarParametros(SQL.Text());
    std::vector<TZParam> novos;
    for (const std::string& n : t.nomes) {
        if (std::any_of(novos.begin(), novos.end(), [&](const TZParam& p) { return MesmoNome(p.Name, n); })) continue;
        TZParam p{n, {}};
        // A parameter that is still in the text keeps its value, so adding a line does not undo
        // the values already set.
        for (const TZParam& antigo : parametros_)
            if (MesmoNome(antigo.Name, n)) p.Value = antigo.Value;
        novos.push_back(std::move(p));
    }
    parametros_ = std::move(novos);
    marcadores_ = std::move(t.nomes);
    sqlServidor_ = std::move(t.sql);
}

// The reference points into parametros_, which TextoMudou replaces: do not hold it across a change
// to the SQL text.
TZParam& TZQuery::ParamByName(std::string_view nome) {
    for (TZParam& p : parametros_)
        if (MesmoNome(p.Name, nome)) return p;
    throw Erro(nome_ + ": Parameter '" + std::string(nome) + "' not found");
}

// Reads the error from the statement itself, so comando_ must not be reset before this call.
void TZQuery::FalhaDoComando() const {
    connection_->Falhar(mysql_stmt_errno(comando_.get()), mysql_stmt_error(comando_.get()));
}

void TZQuery::SoParaFrente(bool sim) {
    if (sim == paraFrente_) return;
    // The two modes size their buffers and move through rows differently, so an open result cannot
    // change mode halfway.
    Close();
    paraFrente_ = sim;
}

// Ends the arrival of rows but leaves the query open. The current row stays readable, as its
// values are in the query's own buffers.
void TZQuery::SoltarLinhas() noexcept {
    chegando_ = false;
    if (connection_ && connection_->chegando_ == this) connection_->chegando_ = nullptr;
    // Reads and drops what the server still sends, so that the connection is in step again.
    if (comando_) mysql_stmt_free_result(comando_.get());
}

void TZQuery::Interromper() noexcept {
    SoltarLinhas();
    // Stays set until Close or the next execution, so that First and Next raise instead of making
    // the lost rows look like the end of the result.
    interrompida_ = true;
}

void TZQuery::FalharSeInterrompida() const {
    if (interrompida_)
        throw Erro(nome_ + ": the rows still to come were let go when another statement ran on the connection",
                   TipoErro::Sql);
}

void TZQuery::Close() {
    // Draining needs the statement, so it comes before the reset at the end.
    if (chegando_) SoltarLinhas();
    interrompida_ = false;
    ativa_ = false;
    eof_ = true;
    linhas_ = atual_ = 0;
    colunas_.clear();
    // Makes every existing field's index stale, since the columns it pointed to are gone.
    ++geracao_;
    ligacoes_.clear();
    comando_.reset();
}

void TZQuery::Open() {
    // An open query is left as it is: parameter values changed since then have no effect until it
    // is executed again.
    if (ativa_) return;
    if (!connection_ || !connection_->Connected()) FalhaSql(TipoErro::Conexao, "not connected to the database");
    connection_->Liberar(this);
    if (!comando_) {
        comando_.reset(mysql_stmt_init(connection_->Handle()));
        if (!comando_) connection_->Falha();
        if (mysql_stmt_prepare(comando_.get(), sqlServidor_.data(), sqlServidor_.size())) {
            // Code and text are copied first because the reset frees the statement that holds
            // them. The reset itself makes the next Open prepare again rather than execute a
            // statement that was never prepared.
            const unsigned codigo = mysql_stmt_errno(comando_.get());
            const std::string erro = mysql_stmt_error(comando_.get());
            comando_.reset();
            connection_->Falhar(codigo, erro);
        }
        const my_bool sim = 1;
        // Has mysql_stmt_store_result work out each column's max_length, from which Ligar sizes
        // the text buffers; it must be set before the result is stored.
        mysql_stmt_attr_set(comando_.get(), STMT_ATTR_UPDATE_MAX_LENGTH, &sim);
        mysql::Resultado meta(mysql_stmt_result_metadata(comando_.get()));
        // No metadata means a statement such as an UPDATE. It is refused here, before execution,
        // so it has changed nothing.
        if (!meta) {
            comando_.reset();
            FalhaSql(TipoErro::Sql, "the query returns no rows");
        }
        const unsigned n = mysql_num_fields(meta.get());
        const MYSQL_FIELD* f = mysql_fetch_fields(meta.get());
        colunas_.resize(n);
        for (unsigned i = 0; i < n; ++i) {
            Coluna& c = colunas_[i];
            c.nome = f[i].name;
            c.semSinal = f[i].flags & UNSIGNED_FLAG;
            switch (f[i].type) {
                case MYSQL_TYPE_TINY:
                case MYSQL_TYPE_SHORT:
                case MYSQL_TYPE_INT24:
                case MYSQL_TYPE_LONG:
                case MYSQL_TYPE_LONGLONG:
                case MYSQL_TYPE_YEAR: c.tipo = Tipo::Inteiro; break;
                case MYSQL_TYPE_DECIMAL:
                // A decimal without decimal places, such as a SUM over an integer column, gets its
                // own type so that Valor can return it as an integer.
                case MYSQL_TYPE_NEWDECIMAL: c.tipo = f[i].decimals > 0 ? Tipo::Decimal : Tipo::DecimalInteiro; break;
                case MYSQL_TYPE_FLOAT:
                case MYSQL_TYPE_DOUBLE: c.tipo = Tipo::Real; break;
                case MYSQL_TYPE_TINY_BLOB:
                case MYSQL_TYPE_MEDIUM_BLOB:
                case MYSQL_TYPE_LONG_BLOB:
                case MYSQL_TYPE_BLOB:
                case MYSQL_TYPE_JSON:
                case MYSQL_TYPE_GEOMETRY: c.tipo = Tipo::Texto; break;
                // Whatever else the server sends, dates and times included, is read as text.
                default: c.tipo = Tipo::Texto;
            }
        }
        ++geracao_;
    }
    // If this raises, the query stays closed but keeps its prepared statement and columns, and
    // another Open goes straight to execution.
    Executar();
    ativa_ = true;
    First();
}

TZConnection& TZQuery::Connection() const {
    if (!connection_) FalhaSql(TipoErro::Conexao, "not connected to the database");
    return *connection_;
}

// Prepares, runs once and ends closed, returning the count of affected rows. As the connection
// asks for matched rows, an UPDATE that matches 3 rows and alters only 1 returns 3.
std::uint64_t TZQuery::ExecSQL() {
    Close();
    if (!connection_ || !connection_->Connected()) FalhaSql(TipoErro::Conexao, "not connected to the database");
    connection_->Liberar(this);
    comando_.reset(mysql_stmt_init(connection_->Handle()));
    if (!comando_) connection_->Falha();
    if (mysql_stmt_prepare(comando_.get(), sqlServidor_.data(), sqlServidor_.size())) FalhaDoComando();
    Valores valores(marcadores_.size());
    for (std::size_t i = 0; i < marcadores_.size(); ++i) valores.Definir(i, ParamByName(marcadores_[i]).Value);
    if (!marcadores_.empty() && mysql_stmt_bind_param(comando_.get(), valores.ligacoes.data())) FalhaDoComando();
    if (mysql_stmt_execute(comando_.get())) FalhaDoComando();
    // Must be read before the reset, which frees the statement.
    const std::uint64_t linhas = mysql_stmt_affected_rows(comando_.get());
    comando_.reset();
    return linhas;
}

void TZQuery::Executar() {
    connection_->Liberar(this);
    if (chegando_) SoltarLinhas();
    interrompida_ = false;
    Valores valores(marcadores_.size());
    for (std::size_t i = 0; i < marcadores_.size(); ++i) valores.Definir(i, ParamByName(marcadores_[i]).Value);
    // Lets go of the previous result, which the statement still holds when it is executed a second
    // time.
    mysql_stmt_free_result(comando_.get());
    if (!marcadores_.empty() && mysql_stmt_bind_param(comando_.get(), valores.ligacoes.data())) FalhaDoComando();
    if (mysql_stmt_execute(comando_.get())) FalhaDoComando();
    atual_ = 0;
    if (paraFrente_) {
        // In this mode linhas_ counts the rows read so far, not the rows of the result; First and
        // Next depend on that.
        linhas_ = 0;
        Ligar();
        chegando_ = true;
        // From here on, another query or statement that calls Liberar will interrupt this one.
        connection_->chegando_ = this;
        return;
    }
    // With all rows in the client, the connection is free for other statements while this result
    // is being read.
    if (mysql_stmt_store_result(comando_.get())) FalhaDoComando();
    linhas_ = mysql_stmt_num_rows(comando_.get());
    // Has to follow the storing, since max_length is known only then.
    Ligar();
}

void TZQuery::Ligar() {
    mysql::Resultado meta(mysql_stmt_result_metadata(comando_.get()));
    const MYSQL_FIELD* f = meta ? mysql_fetch_fields(meta.get()) : nullptr;
    ligacoes_.assign(colunas_.size(), MYSQL_BIND{});
    for (std::size_t i = 0; i < colunas_.size(); ++i) {
        Coluna& c = colunas_[i];
        MYSQL_BIND& b = ligacoes_[i];
        // Each fetch writes through these pointers into colunas_, so that vector must not be
        // resized while the statement is bound.
        b.is_null = &c.nulo;
        b.error = &c.erro;
        b.length = &c.comprimento;
        if (c.tipo == Tipo::Inteiro) {
            b.buffer_type = MYSQL_TYPE_LONGLONG;
            b.buffer = &c.inteiro;
            // The bits of an unsigned value land in a signed field; Valor recognises those that do
            // not fit by their negative sign.
            b.is_unsigned = c.semSinal;
        } else if (c.tipo == Tipo::Real) {
            b.buffer_type = MYSQL_TYPE_DOUBLE;
            b.buffer = &c.real;
        } else {
            // Decimals come as the server's exact text, never through the C runtime's locale. Without
            // a stored result there is no longest value: a longer one than the declared length
            // allows for is read again into a larger buffer.
            constexpr std::size_t kAntesDeAmpliar = 256;
            const std::size_t maior = !f            ? 0
                                      : paraFrente_ ? std::min<std::size_t>(f[i].length, kAntesDeAmpliar)
                                                    : f[i].max_length;
            // Buffers only grow, and the extra byte keeps them from being empty. In a forward-only
            // read, a column declared with 1000 bytes starts at 257; a value of 600 bytes is then
            // cut, and AmpliarTruncadas enlarges the buffer to 601.
            if (c.texto.size() < maior + 1) c.texto.resize(maior + 1);
            b.buffer_type = MYSQL_TYPE_STRING;
            b.buffer = c.texto.data();
            b.buffer_length = c.texto.size();
        }
    }
    if (mysql_stmt_bind_result(comando_.get(), ligacoes_.data())) FalhaDoComando();
}

// Fetches the next row into the bound buffers and sets eof_. Callers adjust atual_ and linhas_
// themselves.
void TZQuery::LerLinha() {
    const int r = mysql_stmt_fetch(comando_.get());
    if (r == MYSQL_NO_DATA) {
        eof_ = true;
        if (chegando_) SoltarLinhas();
        return;
    }
    if (r == 1) {
        // A failure amid the rows is the connection's: the library leaves the statement's own empty.
        MYSQL* m = connection_->Handle();
        const bool doComando = mysql_stmt_errno(comando_.get()) != 0;
        const unsigned codigo = doComando ? mysql_stmt_errno(comando_.get()) : mysql_errno(m);
        // Both are copied before Interromper, whose calls to the library can replace the stored
        // error.
        const std::string texto = doComando ? mysql_stmt_error(comando_.get()) : mysql_error(m);
        // The rows end with it: the next move raises too, never a shorter result.
        if (chegando_) Interromper();
        connection_->Falhar(codigo, texto);
    }
    // The row has still been delivered; some column was merely longer than its buffer.
    if (r == MYSQL_DATA_TRUNCATED) AmpliarTruncadas();
    eof_ = false;
}

// After a truncated fetch, erro marks the columns that were cut and comprimento holds their full
// length. Only text and decimals of a forward-only read may be enlarged; stored results were sized
// for their longest value, so a cut there raises, as it does for numbers.
void TZQuery::AmpliarTruncadas() {
    for (std::size_t i = 0; i < colunas_.size(); ++i) {
        Coluna& c = colunas_[i];
        if (!c.erro) continue;
        if (!paraFrente_ || c.tipo == Tipo::Inteiro || c.tipo == Tipo::Real) {
            if (chegando_) Interromper();
            FalhaSql(TipoErro::Dados, "a value did not fit its buffer");
        }
        c.texto.resize(c.comprimento + 1);
        MYSQL_BIND& b = ligacoes_[i];
        b.buffer = c.texto.data();
        b.buffer_length = c.texto.size();
        // Reads the same column of the current row again from offset 0, without moving to another
        // row.
        if (mysql_stmt_fetch_column(comando_.get(), &b, static_cast<unsigned>(i), 0)) FalhaDoComando();
        c.erro = 0;
    }
    // The larger buffers stay for the rows after.
    if (mysql_stmt_bind_result(comando_.get(), ligacoes_.data())) FalhaDoComando();
}

int TZQuery::RecordCount() const {
    if (ativa_ && paraFrente_) throw Erro(nome_ + ": a forward-only query does not know its number of rows");
    return ativa_ ? static_cast<int>(linhas_) : 0;
}

void TZQuery::First() {
    if (!ativa_) throw Erro(nome_ + ": Cannot perform this operation on a closed dataset");
    FalharSeInterrompida();
    if (paraFrente_) {
        // Nothing has been read yet, so this fetches the first row. Open already does it, and a
        // First called right after Open finds linhas_ at 1 and fetches nothing.
        if (linhas_ == 0 && chegando_) {
            LerLinha();
            if (!eof_) linhas_ = 1;
        } else if (linhas_ > 1) {
            throw Erro(nome_ + ": a forward-only query cannot go back to its first row");
        } else {
            // At most one row has been read and it is still in the buffers, so even after reaching
            // the end of a one-row result it can be shown again.
            eof_ = linhas_ == 0;
        }
        atual_ = 0;
        return;
    }
    atual_ = 0;
    if (linhas_ == 0) {
        eof_ = true;
        return;
    }
    // The statement's cursor may be on any row, so it is put back before the fetch.
    mysql_stmt_data_seek(comando_.get(), 0);
    LerLinha();
}

void TZQuery::Next() {
    if (!ativa_) throw Erro(nome_ + ": Cannot perform this operation on a closed dataset");
    FalharSeInterrompida();
    if (eof_) return;
    if (paraFrente_) {
        // Reached when First went back to the only row after the rows had ended: there is nothing
        // more to fetch.
        if (!chegando_) {
            eof_ = true;
            return;
        }
        LerLinha();
        // With one row read, this sets atual_ to 1 and linhas_ to 2.
        if (!eof_) atual_ = linhas_++;
        return;
    }
    // Tested before moving, so atual_ stays on the last row and its values remain readable at the
    // end.
    if (atual_ + 1 >= linhas_) {
        eof_ = true;
        return;
    }
    ++atual_;
    LerLinha();
}

// The first match wins: of two columns with the same name, the second cannot be reached by name.
std::size_t TZQuery::IndiceDe(std::string_view nome) const {
    for (std::size_t i = 0; i < colunas_.size(); ++i)
        if (MesmoNome(colunas_[i].nome, nome)) return i;
    throw Erro(nome_ + ": Field '" + std::string(nome) + "' not found");
}

// One field is made per name, ignoring case, and reused by later calls. An unknown name raises
// before a field is made.
TZField& TZQuery::FieldByName(std::string_view nome) {
    const std::size_t i = IndiceDe(nome);
    for (TZField& f : campos_) {
        if (MesmoNome(f.nome_, nome)) {
            f.i_ = i;
            f.geracao_ = geracao_;
            return f;
        }
    }
    return campos_.emplace_back(TZField(*this, std::string(nome), i, geracao_));
}

Variant TZQuery::Valor(std::size_t i) const {
    const Coluna& c = colunas_[i];
    if (linhas_ == 0 || c.nulo) return {};
    switch (c.tipo) {
        case Tipo::Inteiro:
            // An unsigned value of 2^63 or more shows up as negative and is refused rather than
            // returned with the wrong sign.
            if (c.semSinal && c.inteiro < 0) FalhaSql(TipoErro::Dados, "value out of range in " + c.nome);
            return Variant(c.inteiro);
        case Tipo::Real: return Variant(c.real);
        case Tipo::Decimal: return Variant(LerDecimal(c.texto.data(), c.texto.data() + c.comprimento));
        case Tipo::DecimalInteiro: {
            std::int64_t n = 0;
            const auto [fim, erro] = std::from_chars(c.texto.data(), c.texto.data() + c.comprimento, n);
            // A value too long for 64 bits, such as 12345678901234567890, is returned as the
            // nearest double instead, losing its last digits.
            if (erro != std::errc() || fim != c.texto.data() + c.comprimento) {
                double d = 0;
                std::from_chars(c.texto.data(), c.texto.data() + c.comprimento, d);
                return Variant(d);
            }
            return Variant(n);
        }
        // The explicit length keeps zero bytes inside the value.
        case Tipo::Texto: return Variant(std::string(c.texto.data(), c.comprimento));
    }
    return {};
}

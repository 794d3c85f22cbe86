#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "Currency.h"
#include "Mysql.h"
#include "Variant.h"

class TZConnection;
class TZQuery;

// A named parameter of a query text; a parameter never given a value binds as NULL.
struct TZParam {
    std::string Name;
    Variant Value;
};

// One column of an open query, read at the query's current row. The query keeps the object for
// its whole life: a kept field reads the column of the same name after the query is reopened,
// and raises "Field not found" while the query is closed or has no such column.
class TZField {
public:
    // Integer columns as they are, fractional ones rounded half to even, texts read as whole numbers.
    int AsInteger() const;
    // The value times 10000 to the nearest count; NULL gives 0.
    Currency AsCurrency() const;
    // A double, an integer or a text by the column's kind; NULL gives null.
    Variant AsVariant() const;
    // AsVariant().ToDouble(), without building the dynamic value for a decimal read as it came.
    double AsDouble() const;
    // NULL gives the empty text.
    std::string Text() const;
    // A DECIMAL column's value as the server's exact text, valid until the query moves; empty for
    // NULL and for other kinds of column.
    std::string_view TextoDecimal() const;

private:
    friend class TZQuery;
    TZField(TZQuery& q, std::string nome, std::size_t i, std::uint64_t geracao)
        : q_(&q), nome_(std::move(nome)), i_(i), geracao_(geracao) {}
    // The column's position in the query's current columns, found again by name after they changed.
    std::size_t Coluna() const;
    TZQuery* q_;
    std::string nome_;
    mutable std::size_t i_;
    mutable std::uint64_t geracao_;
};

// A query text with named parameters, run as a server-side prepared statement. Opening it
// fetches every row into the client library, or, forward-only, reads each row from the connection
// as the server sends it; a field is converted only when it is read.
class TZQuery {
public:
    TZQuery(std::string nome, TZConnection& conexao);
    TZQuery(const TZQuery&) = delete;
    TZQuery& operator=(const TZQuery&) = delete;
    ~TZQuery();

    const std::string& Name() const { return nome_; }
    TZConnection& Connection() const;

    // The text as lines; every change closes the query and rebuilds its parameters.
    class Linhas {
    public:
        void Clear();
        void Add(std::string_view linha);
        std::string Text() const;

    private:
        friend class TZQuery;
        explicit Linhas(TZQuery& q) : q_(q) {}
        TZQuery& q_;
        std::vector<std::string> linhas_;
    };
    Linhas SQL{*this};

    TZParam& ParamByName(std::string_view nome);

    // Forward-only: the rows are read as they arrive, never kept, so that the client works while the
    // server still produces them. First goes only to the first row before Next leaves it;
    // RecordCount raises. Until its last row has been read, nothing else can run on the
    // connection: a statement of another query first lets its unread rows go, and this one then
    // raises at its next move instead of ending early. Changing the mode closes the query.
    void SoParaFrente(bool sim);
    bool SoParaFrente() const { return paraFrente_; }

    void Open();
    // Runs a text that returns no rows with the parameters' values; the rows it matched.
    std::uint64_t ExecSQL();
    void Close();
    bool Active() const { return ativa_; }
    int RecordCount() const;
    void First();
    void Next();
    bool Eof() const { return !ativa_ || eof_; }
    TZField& FieldByName(std::string_view nome);

private:
    friend class TZField;
    friend class TZConnection;

    enum class Tipo { Inteiro, Decimal, DecimalInteiro, Real, Texto };
    struct Coluna {
        std::string nome;
        Tipo tipo;
        bool semSinal = false;
        std::int64_t inteiro = 0;
        double real = 0;
        std::vector<char> texto;
        unsigned long comprimento = 0;
        my_bool nulo = 0;
        my_bool erro = 0;
    };

    void TextoMudou();
    void Executar();
    void LerLinha();
    // Called by the connection before another statement runs while this query's rows still arrive.
    void Interromper() noexcept;
    // Lets the rows still arriving go, so that the connection can run something else.
    void SoltarLinhas() noexcept;
    void FalharSeInterrompida() const;
    // Forward-only: MYSQL_DATA_TRUNCATED from a fetch; reads the longer values again into larger buffers.
    void AmpliarTruncadas();
    void Ligar();
    [[noreturn]] void FalhaDoComando() const;
    // The position of the column of this name; raises "Field not found" when there is none.
    std::size_t IndiceDe(std::string_view nome) const;
    // The value of the current row.
    Variant Valor(std::size_t coluna) const;

    std::string nome_;
    TZConnection* connection_;
    std::vector<TZParam> parametros_;
    std::vector<std::string> marcadores_;  // parameter name of each "?" in order
    std::string sqlServidor_;

    mysql::Comando comando_;
    std::vector<Coluna> colunas_;
    // Changes whenever the columns do, so that a kept field looks its column up again.
    std::uint64_t geracao_ = 0;
    // Every field handed out, by name; a deque keeps each one where it is as others are added.
    std::deque<TZField> campos_;
    std::vector<MYSQL_BIND> ligacoes_;
    bool ativa_ = false;
    bool eof_ = true;
    bool paraFrente_ = false;
    // Forward-only: rows still arrive from the server.
    bool chegando_ = false;
    // Forward-only: the rest of the rows was let go (another statement, a failed fetch); every move raises.
    bool interrompida_ = false;
    // The rows of the result; forward-only, the rows read so far.
    std::uint64_t linhas_ = 0;
    std::uint64_t atual_ = 0;
};

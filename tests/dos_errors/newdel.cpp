// Allocates, which needs operator new: the kit has no heap.
struct Shape {
    virtual ~Shape() = default;
};

int main()
{
    Shape* shape = new Shape;
    delete shape;
    return 0;
}
